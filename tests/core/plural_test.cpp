// Russian plural forms after a number.

#include <gtest/gtest.h>

#include "core/plural.h"

namespace kamuro {
namespace {

TEST(Plural, FormsFollowTheLastTwoDigits)
{
    struct Case {
        std::uint64_t count;
        const char* files;
        const char* labels;
    };
    const Case kCases[] = {
        {0, "0 файлов", "0 этикеток"},          {1, "1 файл", "1 этикетка"},
        {2, "2 файла", "2 этикетки"},           {4, "4 файла", "4 этикетки"},
        {5, "5 файлов", "5 этикеток"},          {11, "11 файлов", "11 этикеток"}, // 11–14 never take the forms of 1–4
        {12, "12 файлов", "12 этикеток"},       {14, "14 файлов", "14 этикеток"},
        {20, "20 файлов", "20 этикеток"},       {21, "21 файл", "21 этикетка"},
        {22, "22 файла", "22 этикетки"},        {25, "25 файлов", "25 этикеток"},
        {101, "101 файл", "101 этикетка"},      {111, "111 файлов", "111 этикеток"},
        {112, "112 файлов", "112 этикеток"},    {1002, "1002 файла", "1002 этикетки"},
        {9990, "9990 файлов", "9990 этикеток"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(countOf(c.count, kFiles), c.files);
        EXPECT_EQ(countOf(c.count, kLabels), c.labels);
    }
}

} // namespace
} // namespace kamuro
