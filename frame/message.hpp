// Message lines on standard output: free-format lines (a blank, then the items
// separated by one blank, two texts in a row joined) and fixed-layout fields.
// Everything goes through one sink, C's stdout by default, so the library's
// lines come out in call order with a caller's own printf or std::cout output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "frame/thread_state.hpp"

namespace kelvor::frame {

// One free-format message line, built item by item and written by emit().
class Message {
public:
    Message& text(std::string_view s);
    Message& integer(std::int32_t v);
    Message& real(double v);
    void emit();  // writes the line and its line end

    const std::string& line() const { return line_; }

private:
    enum class Last { None, Text, Number };
    std::string line_ = " ";
    Last last_ = Last::None;
};

inline Message message() { return Message{}; }

// Free-format item texts: an integer right-aligned in 11; a double in 25
// (fixed-point with 17 significant digits in 20 plus 5 blanks when
// 0.1 <= |v| < 1e17 or v == 0, otherwise d.ddddddddddddddddd E+eee right-aligned).
std::string free_integer(std::int32_t v);
std::string free_real(double v);

// Fixed-layout fields, as the Fortran edit descriptors of the same names.
std::string field_i(std::int64_t v, int w);                  // Iw
std::string field_f(double v, int w, int d);                 // Fw.d
std::string field_e(double v, int w, int d, char letter = 'E',
                    int exponent_digits = 2);                // Ew.d / Dw.d (0.ddd form)
std::string field_es(double v, int w, int d, char letter = 'E',
                     int exponent_digits = 2);               // ESw.d (d.ddd form)
std::string field_g(double v, int w, int d);                 // Gw.d
std::string field_a(std::string_view s, int w);              // Aw

// Writes one whole line (a line end is added) through the sink.
void write_line(std::string_view line);
// The library's own diagnostics (reading failures, the core's errors): one
// line " kelvor: WHAT", so every one of them starts the same way.
void write_diagnostic(std::string_view what);

// While alive, every line this thread writes is also kept (tests and tools
// that look at what a call printed). Logs nest: the innermost one keeps the
// lines.
class MessageLog {
public:
    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;
    // the lines written so far, each without its line end, joined by '\n'
    const std::string& text() const { return text_; }

private:
    friend void write_line(std::string_view line);
    std::string text_;
    MessageLog* outer_;
};

// A stop's own lines. A stop owns the last line written before it, or, after
// begin_stop_message(), every line written since: a stop whose message takes
// several lines calls it before the first. What a stop owns is told from the
// warnings before it this way, so that its message can put them first.
void begin_stop_message();

// For stop(): the stop's message on this thread, then forgotten: its own
// lines, then the lines written before them since the outermost line hold
// began (the warnings of the call; at most a screenful of them), each without
// its leading blanks, joined by '\n'. A stop that wrote no line of its own
// gives "stopped with status N" in their place.
std::string take_stop_message(int status);

// For StopScope: from begin to end, this thread's lines are held back one
// message at a time and written when the next message begins (or at the end);
// a stop's own lines are taken by take_stop_message and never written.
inline void begin_holding_lines(ThreadFlags& f);
inline void end_holding_lines(ThreadFlags& f);
// What they do when this thread has kept lines: forget those of an earlier
// call, write those held back.
void forget_kept_lines();
void write_kept_lines();

// The sink; tests point it at a temporary file to capture output.
void set_output(std::FILE* sink);
std::FILE* output();

inline void begin_holding_lines(ThreadFlags& f) {
    if (f.lines_kept) forget_kept_lines();  // written already: the lines of an earlier call
    f.stop_message = false;
    f.holding = true;
}

inline void end_holding_lines(ThreadFlags& f) {
    if (f.lines_kept) write_kept_lines();
    f.holding = false;
    f.stop_message = false;
}

}  // namespace kelvor::frame
