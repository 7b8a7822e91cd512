#include "Form.h"

namespace {
FormHost* gHost = nullptr;
}

FormHost* TheFormHost() { return gHost; }
void SetFormHost(FormHost* host) { gHost = host; }

Form::Form(std::string name) : name_(std::move(name)) {}

Form::~Form() {
  if (gHost) gHost->FormDestroyed(*this);
}

void Form::Caption(const Text& caption) {
  if (caption_ == caption) return;
  caption_ = caption;
  if (gHost) gHost->FormChanged(*this);
}

void Form::Load() {
  if (loaded_) return;
  loaded_ = true;
  if (OnLoad) OnLoad();
}

void Form::Show() {
  Load();
  // The load event may have unloaded the form (a fatal start-up error): nothing is shown then.
  if (!loaded_) return;
  visible_ = True;
  if (gHost) gHost->FormShown(*this);
}

void Form::Unload() {
  if (!loaded_) return;
  loaded_ = false;
  visible_ = False;
  if (OnUnload) OnUnload();
  if (gHost) gHost->FormUnloaded(*this);
}
