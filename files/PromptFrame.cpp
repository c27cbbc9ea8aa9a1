/*
 * Gives small prompts a common fixed frame: text on top, Cancel and Okay in the bottom corners,
 * and a gap between for the caller's input field. The dialog owns the added widgets as their
 * parent.
 */
#include "PromptFrame.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace PromptFrame {

void setUp(QDialog &dialog, const QString &title)
{
    dialog.setWindowTitle(title);
    // CustomizeWindowHint turns off the default title bar buttons, leaving just the title.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog.setFixedSize(321, 159);
    dialog.setModal(true);
}

QLabel *addLabel(QDialog &dialog, const QString &text)
{
    auto *label = new QLabel(text, &dialog);
    label->setGeometry(20, 14, 281, 49);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton *addOkay(QDialog &dialog)
{
    auto *button = new QPushButton(QStringLiteral("Okay"), &dialog);
    button->setGeometry(221, 119, 80, 20);
    // Return means Okay wherever the focus is, never the focused button.
    button->setAutoDefault(false);
    button->setDefault(true);
    return button;
}

QPushButton *addCancel(QDialog &dialog)
{
    auto *button = new QPushButton(QStringLiteral("Cancel"), &dialog);
    button->setGeometry(20, 119, 80, 20);
    // Otherwise Cancel would take over Return whenever it has the focus.
    button->setAutoDefault(false);
    return button;
}

} // namespace PromptFrame
