#pragma once
// The Edit commands of a window's menu bar (copy, paste, cut), which act on the selected text of
// whichever control has the focus: a one-line entry field or a multi-line text box. Another
// control, or none, takes nothing.
//
// A form adds its commands to its menu bar from a table of rows:
//
//   const EditCommand kEdit[] = {{"?COPY", "&Copy", "Use on highlighted text", EditAction::Copy},
//                                {"?PASTE", "&Paste", "", EditAction::Paste}, ...};
//   addEditCommands(bar, kEdit, statusLine());

#include <span>

class QMenuBar;
class QStatusBar;

namespace qly {

enum class EditAction
{
    Copy,
    Paste,
    Cut
};

struct EditCommand
{
    const char* name; // the action's object name: "?COPY"
    const char* text;
    const char* statusText; // shown in status while the command is hovered; "" clears it
    EditAction action;
};

// Applies action to the focused control's text.
void editFocused(EditAction action);

// Adds commands to bar in order; status (may be none) shows their status texts.
void addEditCommands(QMenuBar* bar, std::span<const EditCommand> commands, QStatusBar* status);

} // namespace qly
