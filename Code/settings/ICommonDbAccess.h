#pragma once

// What the common database backup needs of the local database of the calling thread.
class ICommonDbAccess
{
public:
    virtual ~ICommonDbAccess() = default;
    virtual bool OpenCommonDB() = 0;
    // 0 when at least one security record could be read.
    virtual int SecurityExists() = 0;
    virtual bool CloseCommonDBForThread() = 0;
};
