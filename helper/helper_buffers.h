#pragma once
// Owning image buffers of the application layer, the list through which a
// set of them is saved to and loaded from buffer files, and the two
// exceptions of the Helper namespace.
//
// The buffer templates are instantiated once, in helper_buffers.cpp, for the
// element types the program uses (unsigned short and unsigned int); this
// header only declares them, so including it stays cheap.

#include "helper/helper_types.h"

#include <QString>
#include <QVarLengthArray>

#include <cstddef>
#include <exception>

namespace Helper {

// ---------------------------------------------------------------------------
// Exceptions: no data of their own, thrown by value.

class CExceptionIOFailure : public std::exception
{
public:
    ~CExceptionIOFailure() override = default;
    const char *what() const noexcept override;
};

class CExceptionInvalidParameter : public std::exception
{
public:
    ~CExceptionInvalidParameter() override = default;
    const char *what() const noexcept override;
};

// ---------------------------------------------------------------------------
// An owning array that only grows. Editors recreate their buffers at every
// size change; keeping the largest array means only a larger size allocates.
// Create and Destroy each write one diagnostic line to standard output.
//
// The destructor is deliberately not virtual: a buffer lives by value inside
// its owner and is never deleted through a base pointer.
template <typename T>
class CGrowingBuffer
{
public:
    CGrowingBuffer() = default;
    CGrowingBuffer(const CGrowingBuffer &) = delete;
    CGrowingBuffer &operator=(const CGrowingBuffer &) = delete;
    ~CGrowingBuffer() { Release(); }

    // Makes room for n elements. Only when no array is held or it is smaller
    // than n is the old one released (through Destroy) and a zero-filled
    // array of exactly n elements allocated; otherwise array, content and
    // capacity stay. std::bad_alloc when the memory cannot be had (the buffer
    // is then empty).
    void Create(unsigned int n);

    // Releases the array. Derived buffers reset their own state first.
    virtual void Destroy() { Release(); }

    T *Data() { return m_pData; }
    const T *Data() const { return m_pData; }
    unsigned int Capacity() const { return m_uiCapacity; }

    // A buffer with no array or an array of no elements holds nothing that
    // could be handed on.
    bool IsEmpty() const { return m_pData == nullptr || m_uiCapacity == 0; }

protected:
    void Release();

private:
    unsigned int m_uiCapacity = 0;
    T *m_pData = nullptr;
};

extern template class CGrowingBuffer<unsigned short>;
extern template class CGrowingBuffer<unsigned int>;

// ---------------------------------------------------------------------------
// A growing buffer holding width x height pixels of N interleaved elements:
// pixel (x, y) starts at element (y * width + x) * N, rows without gaps.
template <typename T, int N>
class CImageBuffer : public CGrowingBuffer<T>
{
public:
    static constexpr int Channels = N;
    // What one pixel occupies in a buffer file.
    static constexpr int BytesPerPixel = static_cast<int>(sizeof(T)) * N;

    // Grows the array to width x height x N elements and takes the size.
    // CExceptionInvalidParameter, with the buffer left as it was, when a side
    // is below 1 or the element count does not fit the capacity's range.
    void Create(const CSize &size);

    // The size becomes 0 x 0 before the array is released.
    void Destroy() override;

    const CSize &Size() const { return m_Size; }
    int Width() const { return m_Size.width; }
    int Height() const { return m_Size.height; }

    // First element of pixel (x, y); the caller keeps x and y inside the size.
    T *Pixel(int x, int y) { return this->Data() + PixelOffset(x, y); }
    const T *Pixel(int x, int y) const { return this->Data() + PixelOffset(x, y); }

private:
    std::size_t PixelOffset(int x, int y) const
    {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Size.width) + static_cast<std::size_t>(x)) *
               N;
    }

    CSize m_Size{0, 0};
};

extern template class CImageBuffer<unsigned short, 3>;
extern template class CImageBuffer<unsigned short, 1>;
extern template class CImageBuffer<unsigned int, 1>;

// The application's working picture: red, green and blue, 16 bits each.
class CRGB48Buffer : public CImageBuffer<unsigned short, 3>
{
public:
    // Fills the buffer with the grey checkerboard shown for an empty picture
    // slot. False, with the buffer unchanged, when nothing could be drawn
    // (an empty buffer size, or no memory for the drawing).
    bool SetCheckerboard();
};

// One 16-bit value per pixel: masks and grey maps.
class CMono16Buffer : public CImageBuffer<unsigned short, 1>
{
};

// One 32-bit QRgb word per pixel: display pixels.
class CARGB32Buffer : public CImageBuffer<unsigned int, 1>
{
};

// ---------------------------------------------------------------------------
// Buffer files.
//
// Each buffer of a set becomes one file without a header: its first
// width x height x bytes-per-pixel bytes as they lie in memory, or, while the
// engine's buffer compression mode is on, those bytes in Qt's compressed form
// (four bytes of the length, most significant first, then a zlib stream) at
// the engine's compression level. Nothing in a file says which form it has:
// it must be read back with the mode it was written with.

// Steps of a set save at which a test can make the save fail.
enum class EBufferFileStep
{
    eWRITE,  // writing a buffer's bytes to its temporary file
    eCOMMIT, // moving a finished temporary file to its final name
};

// For tests: when set, every step of a set save is first shown to
// fail(step, final path), and a true answer makes that step fail as a full
// disk would. Tests run as root, where read-only folders do not refuse writes.
// nullptr restores normal saving. Returns the previous hook. The hook is
// called from the save's worker threads. A disk that fills in the middle of
// a file is CStagedFileFault's (engine/core/stagedfile.h), which the buffer
// files' staged writes honour as well.
using BufferFileFault = bool (*)(EBufferFileStep step, const QString &path);
BufferFileFault SetBufferFileFault(BufferFileFault fail);

// While one lives (on any thread), buffer files are written with no copy as
// large as their buffer, for the save that must fit into what is left after
// an allocation failed (the crash guard's recovery project):
// WriteBufferFile writes the raw form straight from the caller's buffer,
// whatever the mode (ReadBufferFile recognises either form); a set keeps the
// mode's form, which its reader expects, but writes one file after another
// and deflates each into a buffer that grows with the compressed stream
// instead of one as large as the buffer. Scopes nest.
class CLowMemoryWritesScope
{
public:
    CLowMemoryWritesScope();
    ~CLowMemoryWritesScope();
    CLowMemoryWritesScope(const CLowMemoryWritesScope &) = delete;
    CLowMemoryWritesScope &operator=(const CLowMemoryWritesScope &) = delete;
    // Whether a scope lives now.
    static bool Active();
};

// One buffer file on its own, in the same forms as a set's files.
//
// WriteBufferFile writes length bytes of data to path as a set of one: under
// a temporary name, moved over path only when complete (the fault hook above
// applies). False when anything failed; path then keeps what it held.
bool WriteBufferFile(const QString &path, const unsigned char *data, qint64 length);
// ReadBufferFile fills length bytes of data from path. The form is recognised
// from the content, whatever the current mode: Qt's compressed form when the
// length prefix names exactly length and the stream inflates to exactly that,
// else a file of exactly length raw bytes. False, with data untouched, for a
// missing or unreadable file or one that holds neither. When form is given,
// it receives the form that was read (eCOMPRESSED or eRAW).
enum class EBufferFileForm;
bool ReadBufferFile(const QString &path, unsigned char *data, qint64 length, EBufferFileForm *form = nullptr);
// A cheap look at a buffer file of length bytes (its size and length prefix
// only), before a buffer is allocated for it or to learn its form: eNONE when
// the file is missing or can be neither form, eEITHER when it could be both.
// A form named here does not promise that ReadBufferFile succeeds.
enum class EBufferFileForm
{
    eNONE,
    eRAW,
    eCOMPRESSED,
    eEITHER,
};
EBufferFileForm ProbeBufferFile(const QString &path, qint64 length);
// The whole check ReadBufferFile makes, without a buffer: true when the file
// would be read as exactly length bytes (a compressed stream is inflated into
// small pieces of memory and dropped). For loads that must not begin before
// every file is known to be whole.
bool VerifyBufferFile(const QString &path, qint64 length);

// The list of buffers of one save or load: five parallel lists, entry i of
// each describing the same buffer. The object owns the names, never the
// buffers. Users fill the lists between ClrIOBuffer and the save or load.
class CImageBufferIOBase
{
public:
    CImageBufferIOBase() = default;

    // Empties all five lists.
    void ClrIOBuffer();

    // Appends one entry to all five lists. A null buffer stands for an empty
    // buffer and is skipped by the save and the load.
    void AddIOBuffer(const QString &file, unsigned char *buffer, int width, int height, int bytesPerPixel);

    int IOBufferCount() const { return static_cast<int>(m_Files.size()); }

    // Writes every listed buffer to its file. The set is written under
    // temporary names beside the final ones and moved into place only when
    // every file was written completely, so a failed save leaves the previous
    // set as it was. Jobs run in parallel, one per buffer; the call returns
    // when all have ended.
    // CExceptionIOFailure: empty or unequal lists, a file named twice, or any
    // write that failed. CExceptionInvalidParameter: a listed buffer whose
    // size is below 1 pixel or byte, or too large for a buffer file.
    void tSaveIOBuffer() const;

    // Fills every listed buffer from its file. Every file is read and checked
    // before any buffer is touched: it must exist and hold (after
    // decompression, when the mode is on) exactly width x height x bytes per
    // pixel bytes; a compressed file must declare that length and end with
    // its stream, which is never inflated beyond it. When any file fails, CExceptionIOFailure is thrown and
    // every listed buffer keeps the content it had before the call; nothing is
    // half filled. The check needs one temporary copy of each file's bytes
    // until the set is complete. Other exceptions as for tSaveIOBuffer.
    void tLoadIOBuffer() const;

    // After a save or load that threw: the first listed file that could not
    // be written or read (empty when the lists themselves were refused).
    const QString &FailedFile() const { return m_strFailedFile; }

protected:
    QVarLengthArray<QString, 256> m_Files;
    QVarLengthArray<unsigned char *, 256> m_Buffers;
    QVarLengthArray<int, 256> m_Widths;
    QVarLengthArray<int, 256> m_Heights;
    QVarLengthArray<int, 256> m_BytesPerPixel;
    mutable QString m_strFailedFile;
};

} // namespace Helper
