#include "basTolva.h"

TextSink* gResultsBox = nullptr;
Boolean gFileNameShown = False;
