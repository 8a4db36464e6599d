#pragma once
// Upload and import files prepared outside the terminal: file-name checks, reading a file as
// lines, splitting lines into comma fields, reading fields as numbers, writing the result file
// and the status texts of the upload windows.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class UtilUpload
{
public:
    static int HasFileExtension(const std::string& fileName, const std::vector<std::string>& extensions);
    // Every line keeps its line feed; a file ending in one gives a last, empty string.
    static int ReadFileLines(const std::string& fileName, std::vector<std::string>& lines);
    static int ReadTextLine(std::FILE* stream, std::string& line);
    static void SplitCommaFields(const std::string& line, std::vector<std::string>& fields);
    static int ReadImportLine(std::vector<std::string>& fields, const std::string& text, const std::string& separator);
    // Finite numbers only: "nan" and infinities from a file are refused.
    static int ParseUploadAmount(const std::string& field, double& value);
    // Whole numbers strictly inside the 32-bit range: 2147483647 and -2147483648 are refused.
    static int ParseUploadNumber(const std::string& field, int32_t& value);
    static void KeepDigitsOnly(std::string& field);
    // Cuts after the last '.' of the path, which may stand in a folder name (the point stays);
    // a path without a point becomes empty. At most 128 characters are looked at.
    static void StripFileExtension(char* path);
    static int WriteUploadResultFile(const std::string& fileName, const std::vector<std::string>& lines);
    static void GetUploadStatusText(std::string& text, int status);
};
