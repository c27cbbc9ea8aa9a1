// A window that exists at most once: created when first shown or referred to,
// destroyed when closed, so each showing starts from its design values.
#pragma once

#include <QPointer>
#include <QWidget>

template <typename W>
class SingleInstance {
public:
    template <typename... Args>
    W *instance(Args &&...args)
    {
        if (!m_window) {
            m_window = new W(std::forward<Args>(args)...);
            m_window->setAttribute(Qt::WA_DeleteOnClose);
        }
        return m_window;
    }
    W *existing() const { return m_window; }

private:
    QPointer<W> m_window;
};
