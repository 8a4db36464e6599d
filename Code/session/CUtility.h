#pragma once
// The one object of shared services (the session's m_Utility). Its operations come in
// families, each a base class of its own, so that `CUtility::FormatHostDate`,
// `CUtility::PostBlockToWindow` and the rest are all reached through this one type.
// The families that work on widgets (windows, panes, control texts, the log-off) are not here:
// every layer reaches the session, and the session does not link the GUI. They make up the
// shell's UtilityUi (shell/UtilityUi.h).
#include "session/CUtilBlocks.h"
#include "core/UtilByteOrder.h"
#include "localdb/UtilOrderRecord.h"
#include "core/UtilPrintText.h"
#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "core/UtilUpload.h"
#include "localdb/UtilVocab.h"
#include "settings/UtilFolders.h"
#include "settings/UtilLog.h"

class CUtility : public CUtilBlocks,
                 public UtilByteOrder,
                 public UtilTime,
                 public UtilText,
                 public UtilVocab,
                 public UtilUpload,
                 public UtilOrderRecord,
                 public UtilPrintText,
                 public UtilFolders,
                 public UtilLog {
public:
    CUtility() = default;
    ~CUtility() override = default;
    CUtility(const CUtility&) = delete;
    CUtility& operator=(const CUtility&) = delete;
};
