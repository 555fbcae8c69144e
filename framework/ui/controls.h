#pragma once
// Making the controls of a window. Every control is named as in the window's layout ("?OK",
// "?SNO:TOPIC"): that name is its objectName, by which code and tests find it. A control may
// carry a tool tip, a status text (shown in its window's status line while it has the focus)
// and a help keyword (the topic F1 opens while it has the focus).
//
//   auto* ok = makeControl<QPushButton>(body, {.name = "?OK", .text = "&OK",
//                                              .statusText = "Keep the note"});

#include <QRect>
#include <QString>

class QIcon;
class QWidget;

namespace qly {

struct ControlText
{
    QString name = {};
    QString text = {}; // the caption of a button, label or group box; nothing for other controls
    QString toolTip = {};
    QString statusText = {};
    QString helpKeyword = {};
};

// One control of a window's layout: its design rectangle in dialog units, its name and texts, and
// the file name of its icon ("insert3.ico"; empty for none). A window declares its controls as a
// table of rows in tab order, so that the window's file reads like its layout:
//
//   const ControlRow kInsert{{4, 222, 84, 20},
//                            {.name = "?INSERT", .text = "&Add New Note", .helpKeyword = "Insert"},
//                            "insert3.ico"};
struct ControlRow
{
    QRect design;
    ControlText text;
    QString icon = {};
};

// Turns an icon's file name into the icon (the program's resources).
using IconSource = QIcon (*)(const QString& name);

// Sets everything in info but the text.
void describeControl(QWidget* control, const ControlText& info);

template <class Control> Control* makeControl(QWidget* parent, const ControlText& info)
{
    auto* control = new Control(parent);
    describeControl(control, info);
    if constexpr (requires { control->setText(info.text); })
        control->setText(info.text);
    else if constexpr (requires { control->setTitle(info.text); })
        control->setTitle(info.text);
    return control;
}

void setHelpKeyword(QWidget* widget, const QString& keyword);
// The nearest non-empty help keyword from widget up to its window, or empty.
QString helpKeywordOf(const QWidget* widget);
// The nearest non-empty status text from widget up to its window, or empty.
QString statusTextOf(const QWidget* widget);

} // namespace qly
