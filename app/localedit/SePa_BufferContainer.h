#pragma once
// The buffers of the selective painter and the container template of its
// masks and composite pictures: one resolution for every buffer, the
// geometric tasks that follow the main window's rotations, flips, mirrors
// and crops, and the list of buffers of one save or load.
//
// Only occupied buffers (holding content) are transformed; every other
// buffer with memory is made anew, empty, at the new size. A task is checked
// against every occupied buffer before any buffer changes: a task that does
// not fit one of them (another size, a crop rectangle beyond it or with a
// negative origin) throws CExceptionInvalidParameter and changes nothing.

#include "helper/helper_buffers.h"
#include "helper/helper_types.h"
#include "app/localedit/SePa_Param.h"

#include <QtCore/QString>

#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <vector>

class ISelectivePainterWindow;

// A Helper buffer with the record that says what it is and whether it holds
// content.
template <typename TBase>
class CSePa_Buffer : public TBase
{
public:
    using Base = TBase;
    CSePa_Buffer(SSePa_ParamBase::EType type, unsigned int index)
        : m_pParam(std::make_unique<SSePa_BufferParam>(type, index))
    {
    }

    SSePa_BufferParam &Param() { return *m_pParam; }
    const SSePa_BufferParam &Param() const { return *m_pParam; }
    bool IsOccupied() const { return m_pParam->bOccupied; }
    // Memory, a capacity and both sides above 0.
    bool IsValid() const { return !this->IsEmpty() && this->Width() > 0 && this->Height() > 0; }
    // Frees the memory (size 0 x 0) and resets the record.
    void Empty()
    {
        this->Destroy();
        m_pParam->Reset();
    }

private:
    std::unique_ptr<SSePa_BufferParam> m_pParam;
};

namespace Helper {

// The (file, buffer) pairs of one save or load of a container, copied into
// the five lists of the base by tSetUpIOBuffer.
template <typename T>
class CImageBufferIO : public CImageBufferIOBase
{
public:
    struct SIOParam
    {
        QString strFile;
        T *pBuffer = nullptr;
    };

    void ClrParams() { m_Params.clear(); }
    void AddParam(const QString &file, T &buffer) { m_Params.push_back({file, &buffer}); }
    int ParamCount() const { return static_cast<int>(m_Params.size()); }

    // CExceptionIOFailure for an empty list; else the number of entries.
    int tSetUpIOBuffer()
    {
        ClrIOBuffer();
        if (m_Params.empty())
            throw CExceptionIOFailure();
        for (const SIOParam &p : m_Params) {
            unsigned char *data = p.pBuffer->IsEmpty() ? nullptr : reinterpret_cast<unsigned char *>(p.pBuffer->Data());
            AddIOBuffer(p.strFile, data, p.pBuffer->Width(), p.pBuffer->Height(), T::BytesPerPixel);
            std::printf("CImageBufferIO::tSetUpIOBuffer() -> %s (%d x %d)\n", qPrintable(p.strFile),
                        p.pBuffer->Width(), p.pBuffer->Height());
        }
        return static_cast<int>(m_Params.size());
    }

private:
    std::vector<SIOParam> m_Params;
};

} // namespace Helper

// Resamples src into dst (already dst's size) by the nearest pixel.
template <typename TSrc, typename TDst>
void SePa_ResampleNearest(const TSrc &src, TDst &dst)
{
    constexpr int n = TSrc::Channels;
    const int sw = src.Width(), sh = src.Height(), dw = dst.Width(), dh = dst.Height();
    for (int y = 0; y < dh; ++y) {
        const int sy = static_cast<int>(static_cast<int64_t>(y) * sh / dh);
        for (int x = 0; x < dw; ++x) {
            const int sx = static_cast<int>(static_cast<int64_t>(x) * sw / dw);
            std::memcpy(dst.Pixel(x, y), src.Pixel(sx, sy), sizeof(*src.Data()) * n);
        }
    }
}

template <typename T>
class CSePa_BufferContainer
{
public:
    enum ETask
    {
        eTASK_CROP = 0,
        eTASK_MIRROR = 1,
        eTASK_FLIP = 2,
        eTASK_ROTATE_LEFT = 3,
        eTASK_ROTATE_RIGHT = 4,
    };

    explicit CSePa_BufferContainer(ISelectivePainterWindow *painter)
        : m_pSelectivePainter(painter), m_TempBuffer(SSePa_ParamBase::ePARAM_NONE, static_cast<unsigned int>(-1))
    {
    }
    CSePa_BufferContainer(const CSePa_BufferContainer &) = delete;
    CSePa_BufferContainer &operator=(const CSePa_BufferContainer &) = delete;

    bool IsCreated() const { return m_bCreated; }
    const Helper::CSize &Size() const { return m_Size; }

    void tRotateRight() { tRun(eTASK_ROTATE_RIGHT, Helper::CRect()); }
    void tRotateLeft() { tRun(eTASK_ROTATE_LEFT, Helper::CRect()); }
    void tFlip() { tRun(eTASK_FLIP, Helper::CRect()); }
    void tMirror() { tRun(eTASK_MIRROR, Helper::CRect()); }
    // rect: bottom and right one past the last row and column kept.
    void tCrop(const Helper::CRect &rect) { tRun(eTASK_CROP, rect); }

    // Only the sizes are compared.
    bool IsBufferValid(const T &buffer, const Helper::CSize &size) const
    {
        const bool valid = buffer.Width() == size.width && buffer.Height() == size.height;
        std::printf("CSePa_BufferContainer< T_BUFFER >::IsBufferValid() -> Buffer size ( %d / %d ) - Requested size: "
                    "( %d / %d ) -> %s\n",
                    buffer.Width(), buffer.Height(), size.width, size.height, valid ? "Valid" : "Invalid");
        return valid;
    }

    // The raw file of the last save or load that failed (empty: none named).
    const QString &LastFailedFile() const { return m_BufferIO.FailedFile(); }

    std::uint64_t BufferCount() const { return m_ulNumBuffers; }
    std::uint64_t MemorySize() const { return m_ulMemorySize; }

protected:
    virtual ~CSePa_BufferContainer() = default;

    virtual void tPerformCrop(const Helper::CRect &rect, T &temp) = 0;
    virtual void tPerformMirror(T &temp) = 0;
    virtual void tPerformFlip(T &temp) = 0;
    virtual void tPerformRotateLeft(T &temp) = 0;
    virtual void tPerformRotateRight(T &temp) = 0;
    // Every buffer a task transforms when occupied (the enabled slots).
    virtual void ForEachTaskBuffer(const std::function<void(T &)> &visit) = 0;

    void SetCreated(const Helper::CSize &size)
    {
        m_bCreated = true;
        m_Size = size;
        if (m_ulNumBuffers > 0)
            std::printf("CSePa_BufferContainer::SetCreated() -> %llu Buffer created (%d/%d = %llu bytes).\n",
                        static_cast<unsigned long long>(m_ulNumBuffers), size.width, size.height,
                        static_cast<unsigned long long>(m_ulMemorySize));
    }

    void BeginCreate()
    {
        m_bCreated = false;
        m_Size = Helper::CSize(0, 0);
        m_ulNumBuffers = 0;
        m_ulMemorySize = 0;
    }

    // Grows the buffer to size (zero-filled when it allocates), resets its
    // record and counts it. CExceptionInvalidParameter for a side below 1.
    void CreateBuffer(T &buffer, const Helper::CSize &size)
    {
        buffer.Create(size);
        buffer.Param().Reset();
        ++m_ulNumBuffers;
        m_ulMemorySize += static_cast<std::uint64_t>(buffer.Capacity()) * 2;
    }

    // CreateBuffer for several buffers at once. A fresh buffer is zero-filled
    // on allocation, and on these machines the first touch of fresh memory
    // costs about as much as a pass over it; each buffer is therefore made on
    // a thread of its own, so that a first opening at 24 MP does not wait for
    // ten fills one after the other. The first failure is thrown once all
    // have ended; the buffers made are counted either way.
    void CreateBuffers(const std::vector<T *> &buffers, const Helper::CSize &size)
    {
        if (size.width < 1 || size.height < 1)
            throw Helper::CExceptionInvalidParameter();
        std::vector<std::future<void>> made;
        made.reserve(buffers.size());
        for (T *buffer : buffers)
            made.push_back(std::async(std::launch::async, [buffer, size] { buffer->Create(size); }));
        std::exception_ptr failure;
        for (size_t i = 0; i < made.size(); ++i) {
            try {
                made[i].get();
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
                continue;
            }
            buffers[i]->Param().Reset();
            ++m_ulNumBuffers;
            m_ulMemorySize += static_cast<std::uint64_t>(buffers[i]->Capacity()) * 2;
        }
        if (failure)
            std::rethrow_exception(failure);
    }

    void BeginDestroy() { BeginCreate(); }
    void DestroyBuffer(T &buffer)
    {
        if (!buffer.IsEmpty()) {
            ++m_ulNumBuffers;
            m_ulMemorySize += static_cast<std::uint64_t>(buffer.Capacity()) * 2;
        }
        buffer.Empty();
    }
    void CommitDestroy()
    {
        if (m_ulNumBuffers > 0)
            std::printf("CSePa_BufferContainer< T_BUFFER >::CommitDestroy() -> %llu Buffer destroyed (%llu bytes).\n",
                        static_cast<unsigned long long>(m_ulNumBuffers),
                        static_cast<unsigned long long>(m_ulMemorySize));
    }

    // A buffer that had memory made anew, zero, at size; its occupied flag stays.
    static void Remake(T &buffer, const Helper::CSize &size)
    {
        if (buffer.IsEmpty())
            return;
        const bool occupied = buffer.IsOccupied();
        buffer.Destroy();
        buffer.Create(size);
        std::memset(buffer.Data(), 0, static_cast<size_t>(buffer.Capacity()) * sizeof(*buffer.Data()));
        buffer.Param().bOccupied = occupied;
    }

    // One task on one buffer through temp (already of the result size).
    void tPerformTask(ETask task, const Helper::CRect &rect, T &temp, T &buffer)
    {
        bool done = false;
        if (buffer.IsOccupied()) {
            std::printf("CSePa_BufferContainer< T_BUFFER >::tPerformTask() -> Buffer is occupied -> Performing task.\n");
            done = Transform(task, rect, buffer, temp);
        }
        Remake(buffer, temp.Size());
        if (done && buffer.IsValid() && temp.IsValid() && buffer.Capacity() == temp.Capacity())
            std::memcpy(buffer.Data(), temp.Data(), static_cast<size_t>(temp.Capacity()) * sizeof(*temp.Data()));
    }

    ISelectivePainterWindow *m_pSelectivePainter;
    bool m_bCreated = false;
    Helper::CSize m_Size{0, 0};
    T m_TempBuffer;
    Helper::CImageBufferIO<T> m_BufferIO;
    std::uint64_t m_ulNumBuffers = 0;
    std::uint64_t m_ulMemorySize = 0;

private:
    static bool Fits(ETask task, const Helper::CRect &r, const T &buffer, const Helper::CSize &result)
    {
        if (!buffer.IsValid())
            return false;
        switch (task) {
        case eTASK_CROP:
            return r.left >= 0 && r.top >= 0 && r.right < buffer.Width() && r.bottom < buffer.Height() &&
                   r.Width() == result.width && r.Height() == result.height;
        case eTASK_MIRROR:
        case eTASK_FLIP: return buffer.Width() == result.width && buffer.Height() == result.height;
        case eTASK_ROTATE_LEFT:
        case eTASK_ROTATE_RIGHT: return buffer.Height() == result.width && buffer.Width() == result.height;
        }
        return false;
    }

    static bool Transform(ETask task, const Helper::CRect &r, const T &src, T &temp)
    {
        constexpr int n = T::Channels;
        constexpr size_t bytes = sizeof(*src.Data()) * n;
        if (!Fits(task, r, src, temp.Size()))
            return false;
        const int w = src.Width(), h = src.Height();
        switch (task) {
        case eTASK_CROP:
            for (int i = 0; i < temp.Height(); ++i)
                std::memcpy(temp.Pixel(0, i), src.Pixel(r.left, r.top + i), bytes * static_cast<size_t>(temp.Width()));
            return true;
        case eTASK_MIRROR:
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    std::memcpy(temp.Pixel(w - 1 - x, y), src.Pixel(x, y), bytes);
            return true;
        case eTASK_FLIP:
            for (int y = 0; y < h; ++y)
                std::memcpy(temp.Pixel(0, h - 1 - y), src.Pixel(0, y), bytes * static_cast<size_t>(w));
            return true;
        case eTASK_ROTATE_LEFT:
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    std::memcpy(temp.Pixel(y, w - 1 - x), src.Pixel(x, y), bytes);
            return true;
        case eTASK_ROTATE_RIGHT:
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    std::memcpy(temp.Pixel(h - 1 - y, x), src.Pixel(x, y), bytes);
            return true;
        }
        return false;
    }

    void tRun(ETask task, Helper::CRect rect)
    {
        if (!m_bCreated)
            return;
        Helper::CSize result = m_Size;
        if (task == eTASK_ROTATE_LEFT || task == eTASK_ROTATE_RIGHT)
            result = Helper::CSize(m_Size.height, m_Size.width);
        if (task == eTASK_CROP) {
            rect.bottom -= 1;
            rect.right -= 1;
            if (!rect.IsGreater(Helper::CSize(0, 0)) || rect.Width() > 65535 || rect.Height() > 65535)
                throw Helper::CExceptionInvalidParameter();
            std::printf("CSePa_BufferContainer::Crop() -> TL = %d/%d   BR = %d/%d\n", rect.top, rect.left, rect.bottom,
                        rect.right);
            result = Helper::CSize(static_cast<int>(rect.Width()), static_cast<int>(rect.Height()));
        }
        if (result.width < 1 || result.height < 1)
            throw Helper::CExceptionInvalidParameter();
        // Every occupied buffer must take the task before anything changes.
        bool fits = true;
        ForEachTaskBuffer([&](T &buffer) {
            if (buffer.IsOccupied() && !Fits(task, rect, buffer, result))
                fits = false;
        });
        if (!fits)
            throw Helper::CExceptionInvalidParameter();

        m_TempBuffer.Create(result);
        m_TempBuffer.Param().Reset();
        switch (task) {
        case eTASK_CROP: tPerformCrop(rect, m_TempBuffer); break;
        case eTASK_MIRROR: tPerformMirror(m_TempBuffer); break;
        case eTASK_FLIP: tPerformFlip(m_TempBuffer); break;
        case eTASK_ROTATE_LEFT: tPerformRotateLeft(m_TempBuffer); break;
        case eTASK_ROTATE_RIGHT: tPerformRotateRight(m_TempBuffer); break;
        }
        m_TempBuffer.Empty();
        m_Size = result;
    }
};
