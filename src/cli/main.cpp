#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "cli/Cli.h"
#include "core/params/Convert.h"

namespace {

// Standard output through a buffer of our own that remembers why its first write failed: a
// full disk or a closed pipe shows only once the buffer is flushed, long after the command
// thinks it printed, and a CSV cut short must not end in success.
class CheckedOutBuf : public std::streambuf {
  public:
    // On a terminal each line goes out as it ends, as the C library would send it.
    explicit CheckedOutBuf(int fd) : fd_(fd), lines_(::isatty(fd) == 1) { Reset(); }
    ~CheckedOutBuf() override { Drain(); }
    CheckedOutBuf(const CheckedOutBuf&) = delete;
    CheckedOutBuf& operator=(const CheckedOutBuf&) = delete;

    // The errno of the first failed write, 0 when every write went through.
    int Failure() const { return failure_; }

  protected:
    int_type overflow(int_type ch) override {
        if (lines_ && !traits_type::eq_int_type(ch, traits_type::eof())) {
            line_[used_++] = traits_type::to_char_type(ch);
            if (ch != '\n' && used_ < sizeof line_)
                return ch;
        } else if (!Drain()) {
            return traits_type::eof();
        }
        if (lines_)
            return Drain() ? traits_type::not_eof(ch) : traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    int sync() override { return Drain() ? 0 : -1; }

  private:
    void Reset() {
        if (lines_)
            setp(line_, line_);  // every character through overflow, collected in line_
        else
            setp(buf_, buf_ + sizeof buf_);
    }

    bool Drain() {
        const char* p = lines_ ? line_ : pbase();
        const char* const end = lines_ ? line_ + used_ : pptr();
        while (p < end && failure_ == 0) {
            const ssize_t n = ::write(fd_, p, static_cast<std::size_t>(end - p));
            if (n > 0)
                p += n;
            else if (n < 0 && errno == EINTR)
                continue;
            else
                failure_ = n < 0 ? errno : EIO;
        }
        // What could not be written is dropped: a later write must not go out after a gap.
        used_ = 0;
        Reset();
        return failure_ == 0;
    }

    int fd_;
    bool lines_;
    int failure_ = 0;
    char buf_[BUFSIZ];
    char line_[BUFSIZ];
    std::size_t used_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // Values on the command line and in PARAMS.TXT may use the user's decimal separator besides
    // the point; the C numeric locale stays "C", in which every number is printed.
    pw::SetUserDecimalSeparator(pw::EnvironmentDecimalSeparator());
    CheckedOutBuf outBuf(STDOUT_FILENO);
    std::ostream out(&outBuf);
    int code = pw::cli::RunCli(argc, argv, out, std::cerr);
    out.flush();
    if (outBuf.Failure() != 0) {
        std::cerr << "phasewright-cli: the output could not be written: "
                  << std::strerror(outBuf.Failure()) << "\n";
        code = pw::cli::kExitUsage;
    }
    // The messages (and batch progress) on standard error: a failure there cannot be told on
    // it, only in the exit code.
    std::cerr.flush();
    if (std::fflush(stderr) != 0 || std::ferror(stderr) || std::cerr.fail())
        code = pw::cli::kExitUsage;
    return code;
}
