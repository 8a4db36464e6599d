#pragma once
// When has a change reached the screen? A key's latency ends when the window it changed has
// painted the change, not when the window's state changed: the probe watches the GUI thread's
// events and takes the time once a paint that shows the change has been carried out, with the
// rest of the frame it belongs to (the other widgets painted with it and the window's flush).
//
// It delivers the frame's event (the window's update request or expose) and a paint outside a
// frame itself, as the application would have, and takes the time after it: an event filter
// sees an event only before its receiver does.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QWidget>

#include <chrono>
#include <functional>
#include <utility>

namespace flood {

class PaintProbe : public QObject {
public:
    using Clock = std::chrono::steady_clock;
    // Whether this paint of this widget shows the change.
    using Shows = std::function<bool(QWidget*, const QPaintEvent&)>;

    explicit PaintProbe(Shows shows) : m_shows(std::move(shows)) { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintProbe() override { QCoreApplication::instance()->removeEventFilter(this); }
    PaintProbe(const PaintProbe&) = delete;
    PaintProbe& operator=(const PaintProbe&) = delete;

    // A paint that shows the change has been carried out, and its frame ended at End().
    bool Seen() const { return m_seen; }
    Clock::time_point End() const { return m_end; }

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override
    {
        if (m_seen || e == m_delivering)
            return false;
        switch (e->type()) {
        case QEvent::Paint: {
            auto* widget = qobject_cast<QWidget*>(receiver);
            if (!widget || !m_shows(widget, *static_cast<QPaintEvent*>(e)))
                return false;
            m_paintSeen = true;
            if (m_frames > 0)
                return false; // the frame's end is taken when the frame is done
            Deliver(receiver, e);
            Finish();
            return true;
        }
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
        case QEvent::Expose: {
            ++m_frames;
            Deliver(receiver, e);
            --m_frames;
            if (m_paintSeen && m_frames == 0)
                Finish();
            return true;
        }
        default: return false;
        }
    }

private:
    void Deliver(QObject* receiver, QEvent* e)
    {
        QEvent* outer = m_delivering;
        m_delivering = e;
        QCoreApplication::sendEvent(receiver, e);
        m_delivering = outer;
    }

    void Finish()
    {
        m_end = Clock::now();
        m_seen = true;
    }

    Shows m_shows;
    QEvent* m_delivering = nullptr;
    int m_frames = 0;
    bool m_paintSeen = false;
    bool m_seen = false;
    Clock::time_point m_end{};
};

} // namespace flood
