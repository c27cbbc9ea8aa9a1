// The About window: the program's name, version and what it does. A floating
// window in front of the main window that never blocks it.
#pragma once

#include <QWidget>

class QLabel;
class QTextEdit;

class About : public QWidget {
    Q_OBJECT
public:
    explicit About(QWidget *parent = nullptr);

    // A press on the window's own surface, outside its controls, closes it.
    bool Event_MouseDown(int x, int y);

    // The description, paragraphs separated by an empty line, CR LF line breaks.
    static QString description();

    QLabel *Label1;
    QLabel *Label2;
    QTextEdit *TextArea1;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_placed = false;
};
