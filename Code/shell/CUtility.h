#pragma once
// The one object of shared services (the session's m_Utility). Its operations come in
// families, each a base class of its own, so that `CUtility::FormatHostDate`,
// `CUtility::PostBlockToWindow` and the rest are all reached through this one type.
#include "CUtilBlocks.h"
#include "CUtilControlText.h"
#include "CUtilPanes.h"
#include "CUtilSession.h"
#include "CUtilWindows.h"
#include "core/CUtilByteOrder.h"
#include "core/CUtilOrderRecord.h"
#include "core/CUtilPrintText.h"
#include "core/CUtilText.h"
#include "core/CUtilTime.h"
#include "core/CUtilUpload.h"
#include "core/CUtilVocab.h"
#include "settings/CUtilFolders.h"
#include "settings/CUtilLog.h"

class CUtility : public CUtilBlocks,
                 public CUtilByteOrder,
                 public CUtilTime,
                 public CUtilText,
                 public CUtilVocab,
                 public CUtilUpload,
                 public CUtilOrderRecord,
                 public CUtilPrintText,
                 public CUtilFolders,
                 public CUtilLog,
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
