#pragma once
// The splash picture. Start-up records the command line's show-splash flag but never opens the
// window, so every key and click goes through; the class still offers the window.
#include <QPixmap>
#include <QWidget>

class QEvent;

class CSplashWnd : public QWidget {
public:
    ~CSplashWnd() override;

    static void EnableSplashScreen(bool enable);
    // Creates and shows the splash when the flag is set and none exists yet.
    static void ShowSplashScreen(QWidget* parent);
    // Consulted first for every event the application handles: while a splash exists, a key or
    // mouse-button press hides it and is swallowed (true).
    static bool PreTranslateAppMessage(const QEvent* event);
    static CSplashWnd* Current() { return c_pSplashWnd; }
    static bool IsEnabled() { return c_bShowSplashWnd; }

    static constexpr int kWidth = 720;
    static constexpr int kHeight = 540;

protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent*) override;

private:
    explicit CSplashWnd(QWidget* parent);
    void HideSplashScreen();

    QPixmap m_bitmap;
    static bool c_bShowSplashWnd;
    static CSplashWnd* c_pSplashWnd;
};
