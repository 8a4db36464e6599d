#pragma once
// A colour object the program keeps for its whole life. It holds nothing: the colours live in
// the windows' colour blocks and the colour scheme files.
class CColor
{
public:
    virtual ~CColor();
};
