// The frame the two small prompts share: 321 x 159, modal, fixed size, a title
// bar without close, minimise or maximise buttons, Okay and Cancel at the foot.
#pragma once

#include <QString>

class QDialog;
class QLabel;
class QPushButton;

namespace PromptFrame {
void setUp(QDialog &dialog, const QString &title);
QLabel *addLabel(QDialog &dialog, const QString &text);
QPushButton *addOkay(QDialog &dialog);
QPushButton *addCancel(QDialog &dialog);
} // namespace PromptFrame
