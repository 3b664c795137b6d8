#pragma once

class QAbstractButton;

namespace varnelo {

// Called once at start (by the program's start-up function): icon-only controls are named by
// their tooltips.
void setUpAccessibility();

// Marks a checkable button as one tab of a set: a screen reader meets it as a tab (not a check
// box), named by its text, selected while it is checked, and activated by its press action.
void exposeAsTab(QAbstractButton *button);

} // namespace varnelo
