/*
 * Validates the tab number, then stores, notifies and raises Click, in that order.
 */
#include "ui/controls/TabContainer.h"

#include "common/RuntimeError.h"

void TabContainer::Tab(int tab) {
  if (tab < 0 || tab >= Tabs()) Raise(Err::InvalidPropertyValue);
  if (tab_ == tab) return;
  tab_ = tab;
  Notify(Property::Value);
  Fire(OnClick);
}
