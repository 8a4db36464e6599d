/*
 * Keeps at most one splash window, in a static pointer, and creates it only while the enable flag
 * is set. The window paints a title centred on a pre-drawn pixmap. It closes on its first timer
 * tick, or on a key or mouse press routed through PreTranslateAppMessage. Because it deletes
 * itself on close, both the destructor and HideSplashScreen clear the static pointer, and a later
 * ShowSplashScreen may then create a new one.
 */
#include "shell/CSplashWnd.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

bool CSplashWnd::c_bShowSplashWnd = false;
CSplashWnd* CSplashWnd::c_pSplashWnd = nullptr;

CSplashWnd::CSplashWnd(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_bitmap(kWidth, kHeight)
{
    // close() then deletes the window, so no caller deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    m_bitmap.fill(QColor(0, 79, 79));
    QPainter p(&m_bitmap);
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("Verdana"), 28, QFont::Bold));
    p.drawText(m_bitmap.rect(), Qt::AlignCenter, QStringLiteral("KOVAZORA"));
}

CSplashWnd::~CSplashWnd()
{
    // The pointer is cleared only when it still names this window.
    if (c_pSplashWnd == this)
        c_pSplashWnd = nullptr;
}

void CSplashWnd::EnableSplashScreen(bool enable)
{
    c_bShowSplashWnd = enable;
}

void CSplashWnd::ShowSplashScreen(QWidget* parent)
{
    if (!c_bShowSplashWnd || c_pSplashWnd)
        return;
    c_pSplashWnd = new CSplashWnd(parent);
    c_pSplashWnd->setFixedSize(kWidth, kHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        c_pSplashWnd->move(screen->geometry().center() - QPoint(kWidth / 2, kHeight / 2));
    c_pSplashWnd->show();
    // The shortest interval there is: the picture goes as soon as the loop runs.
    c_pSplashWnd->startTimer(0);
}

bool CSplashWnd::PreTranslateAppMessage(const QEvent* event)
{
    if (!c_pSplashWnd || !event)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
        c_pSplashWnd->HideSplashScreen();
        return true;
    default:
        return false;
    }
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_bitmap);
}

void CSplashWnd::timerEvent(QTimerEvent*)
{
    HideSplashScreen();
}

void CSplashWnd::HideSplashScreen()
{
    // The pointer is cleared before closing, so PreTranslateAppMessage stops routing events here
    // at once.
    c_pSplashWnd = nullptr;
    close();
}
