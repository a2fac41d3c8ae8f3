#include "tests/support/testing.hpp"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"

namespace kelvor::testing {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base / ("kelvor-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& text) const {
    std::string p = file(name);
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

CapturedOutput::CapturedOutput() : file_(std::tmpfile()), previous_(frame::output()) {
    frame::set_output(file_);
}

CapturedOutput::~CapturedOutput() {
    frame::set_output(previous_);
    std::fclose(file_);
}

std::string CapturedOutput::text() {
    std::fflush(file_);
    long end = std::ftell(file_);
    std::string s(static_cast<std::size_t>(end), '\0');
    std::rewind(file_);
    std::size_t got = std::fread(s.data(), 1, s.size(), file_);
    s.resize(got);
    std::fseek(file_, 0, SEEK_END);
    return s;
}

void load_set(int nset, const std::string& path) {
    std::int32_t n = nset;
    initpdfsetbynamem(&n, path.data(), path.size());
}

void select_member(int nset, int member) {
    std::int32_t n = nset, m = member;
    initpdfm(&n, &m);
}

namespace {
void throw_stopped(int status) { throw frame::Stopped{status}; }
}  // namespace

StopsThrow::StopsThrow() : previous_(frame::set_stop_handler(throw_stopped)) {}
StopsThrow::~StopsThrow() { frame::set_stop_handler(previous_); }

}  // namespace kelvor::testing
