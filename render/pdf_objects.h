#pragma once
// The small PDF object writer under pdf_writer.cpp: numbers, strings and
// references in the forms a document writes them, and the numbered objects
// of one document with their cross-reference table and trailer.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kamuro::pdf {

// Object numbers fixed before anything is written; fonts and pages follow.
constexpr int kCatalogId = 1, kPagesId = 2, kResourcesId = 3, kInfoId = 4;

// Appends `value` with up to three decimals, trailing zeros and a leading
// zero dropped: 164.4094 -> "164.409", 0.5 -> ".5", -0.0001 -> "0".
void appendNumber(std::string& out, double value);
// The same form as appendNumber, as a string of its own.
std::string numberString(double value);

// Appends the low 16 bits of `value` as four lowercase hex digits.
void appendHex4(std::string& out, unsigned value);

// A text string of the document information: literal when it is printable
// ASCII, else UTF-16BE with a byte order mark, as hex.
std::string pdfTextString(std::string_view text);

// An indirect reference to object `id`: "id 0 R".
std::string ref(int id);

// The numbered objects of one document and the cross-reference table that
// finds them. Objects may be written in any order; each is written once.
class PdfObjects {
public:
    // Starts the file with its header; the fixed objects up to kInfoId are
    // numbered already.
    PdfObjects();

    // A fresh object number, to be written later.
    int reserve();

    // Writes object `id` holding `dict` (any object's text).
    void dictionary(int id, std::string_view dict);

    // A stream whose data is Flate-compressed here; `extra` adds dictionary
    // entries (such as /Length1).
    void stream(int id, std::string_view data, std::string_view extra = {});

    // The whole file: the objects, the cross-reference table and a trailer
    // naming the catalogue and the information object. Call once, last.
    std::string finish();

private:
    void begin(int id);

    std::string m_out;
    std::vector<std::size_t> m_offsets; // by object number; 0 is the free head
};

} // namespace kamuro::pdf
