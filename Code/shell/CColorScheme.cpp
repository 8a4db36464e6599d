/*
 * Treats any named scheme as applied (1) and an unnamed one as unknown (0).
 */
#include "shell/CColorScheme.h"

int CColorScheme::LoadScheme(int item, int window)
{
    (void)item;
    (void)window;
    return m_strName.isEmpty() ? 0 : 1;
}
