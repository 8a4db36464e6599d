#pragma once
// Texts of the inquiry windows by string id: the application's string table when it has the
// id, else the inquiries' own copy (so a window shows its messages in every program and test).
#include <QString>

QString InquiryString(int id);
