// SPDX-License-Identifier: GPL-2.0-or-later
#include "input_file.h"

#include "path_text.h"

#include <cerrno>
#include <cstring>
#include <streambuf>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <fstream>
#endif

namespace c64::tape64 {

namespace {

// Puts the path in double quotes for both message builders below, so that a name with spaces stays
// readable in an error line.
std::string quoted(const std::filesystem::path& path) {
    return '"' + pathText(path) + '"';
}

// For a path the system itself would not look up or open. cannotRead below is for one that was
// reached but is of the wrong kind or whose details could not be had.
std::string cannotOpen(const std::filesystem::path& path, const std::string& reason) {
    return "cannot open " + quoted(path) + ": " + reason;
}

std::string cannotRead(const std::filesystem::path& path, const std::string& reason) {
    return "cannot read " + quoted(path) + ": " + reason;
}

#ifndef _WIN32

// What a file that is not a regular one is, for the message.
std::string notAFile(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "it is a folder";
    }
    if (S_ISFIFO(mode)) {
        return "it is a named pipe, not a file";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "it is a device, not a file";
    }
    if (S_ISSOCK(mode)) {
        return "it is a socket, not a file";
    }
    return "it is not a regular file";
}

// A read-only stream buffer over a file descriptor, which it closes.
class FdBuffer : public std::streambuf {
  public:
    explicit FdBuffer(int fd) : fd_(fd), buffer_(kBufferSize) {}
    ~FdBuffer() override { ::close(fd_); }
    // A copy would hold the same descriptor, and the second destructor would close a number that
    // may by then belong to another file.
    FdBuffer(const FdBuffer&) = delete;
    FdBuffer& operator=(const FdBuffer&) = delete;

  protected:
    // Refills the whole buffer once the reader has used it up. The descriptor's own position is
    // therefore at egptr(), ahead of the reader by the bytes still buffered; seekoff relies on
    // this.
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        // A read broken off by a signal before any byte arrived is no error, so it is repeated.
        ssize_t got = 0;
        do {
            got = ::read(fd_, buffer_.data(), buffer_.size());
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {  // the end, or a read error: the reader sees a short read
            setg(buffer_.data(), buffer_.data(), buffer_.data());
            return traits_type::eof();
        }
        setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
        return traits_type::to_int_type(*gptr());
    }

    // Also answers tellg(), which asks for offset 0 from the current position.
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode) override {
        int whence = SEEK_SET;
        if (direction == std::ios_base::cur) {
            whence = SEEK_CUR;
            // With 65536 bytes read and 100 of them taken, the descriptor is at 65536 and 65436
            // bytes are left over: offset 0 becomes -65436, and lseek gives 100, the reader's true
            // position.
            offset -= egptr() - gptr();  // bytes buffered but not yet taken
        } else if (direction == std::ios_base::end) {
            whence = SEEK_END;
        }
        const off_t at = ::lseek(fd_, static_cast<off_t>(offset), whence);
        // The buffered bytes belong to the old position. Emptying the buffer makes the next access
        // call underflow, which reads from the new one.
        setg(buffer_.data(), buffer_.data(), buffer_.data());
        return at < 0 ? pos_type(off_type(-1)) : pos_type(static_cast<off_type>(at));
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

  private:
    static constexpr std::size_t kBufferSize = 1 << 16;
    int fd_;
    std::vector<char> buffer_;
};

// An input stream that owns its buffer.
class FdStream : public std::istream {
  public:
    // The base class is built before buffer_, so it starts without a buffer. Setting it in the
    // body, when buffer_ exists, also clears the bad state that a null buffer leaves.
    explicit FdStream(int fd) : std::istream(nullptr), buffer_(fd) { rdbuf(&buffer_); }

  private:
    FdBuffer buffer_;
};

#endif

}  // namespace

// On every refusal the stream stays null and the error holds the message; on success the error
// stays empty.
InputFile openInputFile(const std::filesystem::path& path) {
    InputFile result;
#ifndef _WIN32
    // Before opening: opening a pipe waits for a writer, and opening a device
    // may start it.
    struct stat before {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (::stat(path.c_str(), &before) != 0) {
        result.error = cannotOpen(path, std::strerror(errno));
        return result;
    }
    if (!S_ISREG(before.st_mode)) {
        result.error = cannotRead(path, notAFile(before.st_mode));
        return result;
    }
    // Without waiting, should the path name a pipe by now; then checked again.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        result.error = cannotOpen(path, std::strerror(errno));
        return result;
    }
    struct stat opened {};
    // fstat asks about the open descriptor, not the path, so its answer holds for the very file
    // that will be read, even if the path is renamed meanwhile.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        const int error = errno;
        result.error = S_ISREG(opened.st_mode) ? cannotRead(path, std::strerror(error))
                                               : cannotRead(path, notAFile(opened.st_mode));
        ::close(fd);
        return result;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Taken from the same fstat result, so size and stream describe one file.
    result.size = static_cast<std::uint64_t>(opened.st_size);
    // From here the stream owns the descriptor and closes it when destroyed.
    result.stream = std::make_unique<FdStream>(fd);
#else
    std::error_code code;
    const std::filesystem::file_status status = std::filesystem::status(path, code);
    if (code) {
        result.error = cannotOpen(path, code.message());
        return result;
    }
    if (!std::filesystem::is_regular_file(status)) {
        result.error =
            cannotRead(path, std::filesystem::is_directory(status) ? "it is a folder"
                                                                   : "it is not a regular file");
        return result;
    }
    auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*in) {
        result.error = cannotOpen(path, std::strerror(errno));
        return result;
    }
    // If this fails, the local stream closes the file on return and the result carries only the
    // error.
    result.size = std::filesystem::file_size(path, code);
    if (code) {
        result.error = cannotRead(path, code.message());
        return result;
    }
    result.stream = std::move(in);
#endif
    return result;
}

}  // namespace c64::tape64
