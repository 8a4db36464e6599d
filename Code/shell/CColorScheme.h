#pragma once
// A colour scheme of the user's settings, by name. Loading one applies its colours to the open
// windows (they repaint on WM_APPLY_COLOURS).
#include <QString>

class CColorScheme
{
public:
    CColorScheme() = default;
    explicit CColorScheme(QString name) : m_strName(std::move(name)) {}

    const QString& Name() const { return m_strName; }
    void SetName(const QString& name) { m_strName = name; }

    // Loads the named scheme and applies it. -1 for both arguments: the whole scheme, every
    // window. 1 when it was applied, 0 when the scheme is unknown.
    int LoadScheme(int item, int window);

private:
    QString m_strName;
};
