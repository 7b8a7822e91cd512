#include "ui/win32/Accessibility.h"

// clang-format off
#include <oleacc.h>
// clang-format on
// The interface's number is taken as __uuidof(IAccessible): the import library has the
// IID_IAccessible of oleacc.dll as a function, not as the data it is.

#include "ui/controls/Accessible.h"
#include "ui/controls/ControlBinding.h"

using namespace win32ui;

namespace {

constexpr UINT_PTR kSubclassId = 9;
constexpr UINT_PTR kPartSubclassId = 10;

LONG RoleNumber(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::Label:
      return ROLE_SYSTEM_STATICTEXT;
    case AccessibleRole::Text:
      return ROLE_SYSTEM_TEXT;
    case AccessibleRole::ComboBox:
      return ROLE_SYSTEM_COMBOBOX;
    case AccessibleRole::CheckBox:
      return ROLE_SYSTEM_CHECKBUTTON;
    case AccessibleRole::RadioButton:
      return ROLE_SYSTEM_RADIOBUTTON;
    case AccessibleRole::PushButton:
      return ROLE_SYSTEM_PUSHBUTTON;
    case AccessibleRole::Grouping:
      return ROLE_SYSTEM_GROUPING;
    case AccessibleRole::PageTabList:
      return ROLE_SYSTEM_PAGETABLIST;
    case AccessibleRole::ProgressBar:
      return ROLE_SYSTEM_PROGRESSBAR;
    case AccessibleRole::Tree:
      return ROLE_SYSTEM_OUTLINE;
  }
  return ROLE_SYSTEM_CLIENT;
}

BSTR Bstr(const Text& text) { return SysAllocStringLen(W(text), static_cast<UINT>(text.size())); }

bool Self(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// The window's client object: the role and name from the control object of the window's binding
// (looked up at each call, so that a window whose control is gone says so), the rest from the
// system's object.
class ControlAccessible final : public IAccessible {
 public:
  ControlAccessible(HWND hwnd, HWND owner, bool part, IAccessible* standard)
      : hwnd_(hwnd), owner_(owner), part_(part), standard_(standard) {}
  ~ControlAccessible() { standard_->Release(); }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    // IEnumVARIANT, IOleWindow...: the system's object has them.
    return standard_->QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return standard_->GetTypeInfoCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
    return standard_->GetTypeInfo(index, lcid, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids) override {
    return standard_->GetIDsOfNames(iid, names, count, lcid, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argument) override {
    return standard_->Invoke(id, iid, lcid, flags, params, result, exception, argument);
  }

  // IAccessible: the two answers of our own.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!Self(child)) return standard_->get_accName(child, name);
    if (!name) return E_INVALIDARG;
    *name = nullptr;
    Control* control = BoundControl();
    if (!control) return RPC_E_DISCONNECTED;
    Text text = AccessibleNameOf(*control);
    if (text.empty()) return S_FALSE;
    *name = Bstr(text);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    // A part (a combo box's edit field) is of its own kind.
    if (!Self(child) || part_) return standard_->get_accRole(child, role);
    if (!role) return E_INVALIDARG;
    Control* control = BoundControl();
    if (!control) return RPC_E_DISCONNECTED;
    role->vt = VT_I4;
    role->lVal = RoleNumber(AccessibleRoleOf(*control));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    if (!Self(child)) return standard_->get_accDescription(child, description);
    if (!description) return E_INVALIDARG;
    *description = nullptr;
    Control* control = BoundControl();
    if (!control) return RPC_E_DISCONNECTED;
    Text text = AccessibleDescriptionOf(*control);
    if (text.empty()) return S_FALSE;
    *description = Bstr(text);
    return S_OK;
  }

  // The system's answers.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return standard_->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    return standard_->get_accChildCount(count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    return standard_->get_accChild(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return standard_->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return standard_->get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return standard_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return standard_->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
    return standard_->get_accFocus(child);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
    return standard_->get_accSelection(children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return standard_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
    return standard_->accSelect(flags, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT child) override {
    return standard_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
    return standard_->accHitTest(x, y, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return standard_->accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    return standard_->put_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return standard_->put_accValue(child, value);
  }

 private:
  Control* BoundControl() const {
    if (!IsWindow(hwnd_)) return nullptr;
    auto* binding = static_cast<ControlBinding*>(GetPropW(owner_, kBindingProp));
    return binding ? binding->BoundControl() : nullptr;
  }
  HWND hwnd_;   // the window asked
  HWND owner_;  // the control's window, whose binding knows the control
  bool part_;
  IAccessible* standard_;
  LONG references_ = 1;
};

LRESULT CALLBACK AccessibleProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                DWORD_PTR data) {
  if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT) {
    IAccessible* standard = nullptr;
    if (SUCCEEDED(CreateStdAccessibleObject(hwnd, OBJID_CLIENT, __uuidof(IAccessible),
                                            reinterpret_cast<void**>(&standard))) &&
        standard) {
      auto* object = new ControlAccessible(hwnd, reinterpret_cast<HWND>(data),
                                           id == kPartSubclassId, standard);
      LRESULT result = LresultFromObject(__uuidof(IAccessible), wParam, object);
      object->Release();
      return result;
    }
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace

void MakeAccessible(HWND hwnd, HWND owner) {
  SetWindowSubclass(hwnd, AccessibleProc, hwnd == owner ? kSubclassId : kPartSubclassId,
                    reinterpret_cast<DWORD_PTR>(owner));
}

void EndAccessible(HWND hwnd) {
  RemoveWindowSubclass(hwnd, AccessibleProc, kSubclassId);
  RemoveWindowSubclass(hwnd, AccessibleProc, kPartSubclassId);
}
