// The set-file record reader: free-format and fixed-layout read statements over
// the bytes of an open set file. Every statement starts at the beginning of the
// next unread line and skips the rest of the line on which its last item stood.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/page_array.hpp"

namespace kelvor::frame {

// A fixed-length, blank-padded text item (the value is cut or padded to size).
struct Text {
    char* data;
    std::size_t size;
};

// One item of a free-format statement.
struct FreeItem {
    enum class Kind : std::uint8_t { Integer, Real, Character };
    Kind kind;
    void* target;
    std::size_t size = 0;  // Character items only
};
inline FreeItem item(std::int32_t& v) { return {FreeItem::Kind::Integer, &v}; }
inline FreeItem item(double& v) { return {FreeItem::Kind::Real, &v}; }
inline FreeItem item(Text t) { return {FreeItem::Kind::Character, t.data, t.size}; }

// One field of a fixed layout (a Fortran edit descriptor): Ew.d / Dw.d, Fw.d,
// Iw, Aw (width 0: as many characters as the item holds), wX (skip). A real
// field of a layout in scientific form with one digit before the point (1PEw.d,
// ESw.d) is one_digit: a value without an exponent is divided by 10 there;
// every other real field takes such a value as written.
struct Field {
    enum class Kind : std::uint8_t { Real, Integer, Character, Skip };
    Kind kind;
    int width = 0;
    int decimals = 0;
    bool one_digit = false;
};

// The fields of one line; a statement with more items than fields continues on
// the next line with the same layout, as often as needed.
struct Layout {
    std::vector<Field> fields;
    static Layout repeat(int count, Field f) { return Layout{std::vector<Field>(count, f)}; }
    // count fields of width w in scientific form with d digits after the point
    // (Ew.d): a value without an exponent is taken as written
    static Layout scientific(int count, int w, int d) {
        return repeat(count, Field{Field::Kind::Real, w, d, false});
    }
    // the same with one digit before the point (1PEw.d): a value without an
    // exponent is divided by 10
    static Layout scientific_one_digit(int count, int w, int d) {
        return repeat(count, Field{Field::Kind::Real, w, d, true});
    }
};

// One item of a mixed fixed-layout statement.
struct FixedItem {
    enum class Kind : std::uint8_t { Integer, Real, Float, Character };
    Kind kind;
    void* target;
    std::size_t size = 0;
};
inline FixedItem fixed_item(std::int32_t& v) { return {FixedItem::Kind::Integer, &v}; }
inline FixedItem fixed_item(double& v) { return {FixedItem::Kind::Real, &v}; }
inline FixedItem fixed_item(float& v) { return {FixedItem::Kind::Float, &v}; }
inline FixedItem fixed_item(Text t) { return {FixedItem::Kind::Character, t.data, t.size}; }

// What went wrong in a statement, for the caller's own message or the standard
// diagnostic ("FILE:LINE: expected ITEM, found 'TEXT'").
// On end of file, end_of_file is set and found is empty: the diagnostic then
// reads "FILE:LINE: expected ITEM, found end of file".
struct ReadFailure {
    int line = 0;
    std::string expected;
    std::string found;
    bool end_of_file = false;
};

class Reader {
public:
    // The bytes of the content held at a time. Statements read lines inside
    // this window, and it moves on past what they consumed, so reading a file
    // costs this much memory whatever the file's size (a single line longer
    // than the window widens it to that line).
    static constexpr std::size_t default_window = std::size_t{4} << 20;

    // content: the bytes from the first line the reader will take; first_line:
    // that line's number in the file (for messages); window: as above (tests
    // make it small to put lines and values across its edge).
    Reader(std::string path, std::string content, int first_line = 1,
           std::size_t window = default_window);

    // Opens a file and reads its first window; a file that cannot be opened or
    // read is a fatal stop that names it (so is a read that fails later).
    static Reader open_file(const std::string& path, std::size_t window = default_window);

    const std::string& path() const { return path_; }
    int line() const { return line_; }  // number of the next unread line
    // The window is refilled as soon as a statement consumes all of it, so an
    // empty window is the end of the content.
    bool at_end() const { return pos_ >= end_; }

    // Next unread line without its line end, consumed (the header parser uses
    // it). The text stays valid until the reader's next call of next_line or
    // its end.
    bool next_line(std::string_view& out);

    // Free-format statement. On a reading failure: the diagnostic, then a
    // fatal stop with non-zero status.
    void free(std::span<const FreeItem> items);
    template <class... T>
    void free_items(T&... v) {
        const FreeItem items[] = {item(v)...};
        free(std::span<const FreeItem>(items, sizeof...(T)));
    }
    // A statement with no items: skips exactly one line.
    void skip_line();

    // Fixed-layout statements.
    void fixed(const Layout& layout, std::span<double> out);
    void fixed(const Layout& layout, std::span<float> out);
    void fixed(const Layout& layout, std::span<const FixedItem> items);

    // The same statements, reporting a failure instead of stopping (for
    // statements that check their own status). The reader stays usable: after
    // a failure the items taken before it hold their new values, the others are
    // unchanged, and the reader stands at the start of the line after the one on
    // which the failure was found (at the end of the content on end of file; a
    // layout without data fields or with a numeric field of width 0 consumes
    // nothing).
    bool try_free(std::span<const FreeItem> items, ReadFailure* failure = nullptr);
    bool try_fixed(const Layout& layout, std::span<double> out, ReadFailure* failure = nullptr);
    bool try_fixed(const Layout& layout, std::span<float> out, ReadFailure* failure = nullptr);
    bool try_fixed(const Layout& layout, std::span<const FixedItem> items,
                   ReadFailure* failure = nullptr);

    // The standard reading-failure diagnostic, then the fatal stop.
    [[noreturn]] void fail(const ReadFailure& failure) const;

private:
    friend struct ReaderAccess;  // the statements and the window (reader.cpp)
    Reader(std::string path, int first_line);

    // An open file, closed with its reader (or once its last byte is read).
    struct File {
        int fd = -1;
        File() = default;
        File(File&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
        File& operator=(File&& other) noexcept {
            std::swap(fd, other.fd);
            return *this;
        }
        ~File() { close(); }
        void close();
    };

    std::string path_;
    // Where the bytes come from: the open file or, without one, the content
    // given, of which text_taken_ bytes have gone into the window.
    File file_;
    std::string text_;
    std::size_t text_taken_ = 0;
    bool source_done_ = false;  // every byte of the source is in the window
    // The window, in pages of its own (freed, they go back to the system; a
    // heap buffer could stay with the allocator); its size is its capacity,
    // of which end_ bytes hold content, the unread ones from pos_ on.
    PageArray<char> window_;
    std::size_t end_ = 0;
    std::size_t pos_ = 0;
    int line_ = 1;
    std::string last_line_;  // what next_line gave
};

// One value by the free-format rules of a whole text (no separators, no
// repeat counts): false if the text is not one, or does not fit the item. A
// real too small for a double reads as a zero of its sign.
bool parse_free_real(std::string_view text, double& out);
bool parse_free_integer(std::string_view text, std::int32_t& out);

// The channel: the reader of the set file being loaded, positioned by the core
// on the first line of the backend's section before the backend's read.
Reader& channel();
void set_channel(Reader* reader);

}  // namespace kelvor::frame
