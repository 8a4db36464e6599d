#pragma once
// A main frame stand-in for the frame, view, factory and layout tests: an MDI area of known size
// behind a CSimpleMdiHost, a known screen, and a clean session for every test.
#include "shell/CAppFactory.h"
#include "session/CAppSession.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "shell/MdiHost.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMdiArea>
#include <gtest/gtest.h>

// Key presses and clicks delivered to a widget as the window system would deliver them.
inline void SendKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

inline void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

inline void SendClick(QWidget* w, QPoint pos = QPoint(2, 2), Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    SendMouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton, mods);
    SendMouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton, mods);
}

// Puts a test's own view class under a window type and the previous one back afterwards.
class ScopedViewClass {
public:
    ScopedViewClass(int type, const char* name, CMDIChildView* (*create)()) : m_nType(type)
    {
        if (const CViewClass* previous = GetViewClass(type))
            m_Saved = *previous;
        RegisterViewClass(type, name, create);
    }
    ~ScopedViewClass() { RegisterViewClass(m_nType, m_Saved.m_lpszClassName, m_Saved.m_pfnCreateObject); }

private:
    int m_nType;
    CViewClass m_Saved;
};

class FrameTest : public ::testing::Test {
protected:
    FrameTest() : m_host(&m_area) {}

    void SetUp() override
    {
        gApp.ResetForTest();
        gApp.m_fXFactor = gApp.m_fYFactor = 1.0f;
        gApp.m_bOsMajor6 = 0;
        gApp.m_bMenuShown = 0;
        gApp.m_nMsgWndIndex = 0;
        gApp.m_PaneList = QList<std::array<int, 2>>(5, std::array<int, 2>{0, -1});
        gApp.m_PaneNames = QStringList(5, QString());
        SetScreen(1024, 768);
        m_area.setGeometry(0, 0, 1000, 700);
        m_area.show();
        CMdiHost::Set(&m_host);
    }

    void TearDown() override
    {
        for (QMdiSubWindow* w : m_area.subWindowList())
            if (auto* frame = dynamic_cast<CMDIChild*>(w))
                frame->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CMdiHost::Set(nullptr);
        gApp.ResetForTest();
        ScreenMetrics::Reset();
    }

    static void SetScreen(int width, int height, int caption = 26)
    {
        ScreenMetrics m;
        m.cxScreen = width;
        m.cyScreen = height;
        m.cyCaption = caption;
        ScreenMetrics::Set(m);
    }

    // A frame of `type` with the registered view class, at 10,10 and 300x200.
    CMDIChild* MakeFrame(int type, u32 style = WS_CHILD | WS_VISIBLE, QRect rect = QRect(10, 10, 300, 200))
    {
        auto* info = new TASK_CREATE_INFO;
        info->pViewClass = GetViewClass(type);
        info->nKind = type;
        info->cs.x = rect.x();
        info->cs.y = rect.y();
        info->cs.cx = rect.width();
        info->cs.cy = rect.height();
        info->cs.style = style;
        return CAppFactory::CreateMDIChild(info);
    }

    static CMDIChildView* ViewAt(int type, int index)
    {
        return dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(type, index).pWnd);
    }

    QMdiArea m_area;
    CSimpleMdiHost m_host;
};
