/*
 * Defines the out-of-line virtual destructor of the empty colour object.
 */
#include "config/CColor.h"

CColor::~CColor() = default;
