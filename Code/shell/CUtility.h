#pragma once
// The one object of shared services (the session's m_Utility). Its operations come in
// families, each a base class of its own, so that `CUtility::FormatHostDate`,
// `CUtility::PostBlockToWindow` and the rest are all reached through this one type.
#include "shell/CUtilBlocks.h"
#include "shell/CUtilControlText.h"
#include "shell/CUtilPanes.h"
#include "shell/CUtilSession.h"
#include "shell/CUtilWindows.h"
#include "core/UtilByteOrder.h"
#include "core/UtilOrderRecord.h"
#include "core/UtilPrintText.h"
#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "core/UtilUpload.h"
#include "core/UtilVocab.h"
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
                 public UtilLog,
                 public CUtilWindows,
                 public CUtilPanes,
                 public CUtilControlText,
                 public CUtilSession {
public:
    CUtility() = default;
    ~CUtility() override = default;
    CUtility(const CUtility&) = delete;
    CUtility& operator=(const CUtility&) = delete;
};
