// The About window: the program's name, version and what it does. A floating
// window in front of the main window that never blocks it.
#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QTextEdit;

class About : public QWidget {
    Q_OBJECT
public:
    explicit About(QWidget *parent = nullptr);

    // A press on the window's own surface, outside its controls, closes it;
    // so does Escape.
    bool Event_MouseDown(int x, int y);

    // The description, paragraphs separated by an empty line, CR LF line breaks.
    static QString description();

    QLabel *Label1;
    QLabel *Label2;
    QTextEdit *TextArea1;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Centred over the main window, within the available area of its screen.
    void centreOverParent();

    bool m_placed = false;
    bool m_following = false;  // still centred over the main window as it moves
    QList<QPoint> m_centredAt;  // the last places it was given
};
