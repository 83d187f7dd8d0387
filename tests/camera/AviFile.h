// A small Motion-JPEG AVI file made from grey frames, for the video scan
// source: RIFF 'AVI ' with a header list (main header, one video stream
// header and its bitmap format), the 'movi' list of JPEG chunks and an index.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

#include "support/QrImages.h"

namespace camtest {

class AviBytes {
public:
    void fourcc(const char* code) { bytes_.append(code, 4); }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) {
            bytes_.append(char((v >> (8 * i)) & 0xff));
        }
    }
    void u16(uint16_t v)
    {
        bytes_.append(char(v & 0xff));
        bytes_.append(char(v >> 8));
    }
    // A chunk or list header whose size is filled in by close().
    qsizetype open(const char* code, const char* listType = nullptr)
    {
        fourcc(code);
        const qsizetype at = bytes_.size();
        u32(0);
        if (listType) {
            fourcc(listType);
        }
        return at;
    }
    void close(qsizetype sizeAt)
    {
        const uint32_t size = uint32_t(bytes_.size() - sizeAt - 4);
        for (int i = 0; i < 4; ++i) {
            bytes_[sizeAt + i] = char((size >> (8 * i)) & 0xff);
        }
        if (bytes_.size() % 2) {
            bytes_.append('\0');  // chunks start on even offsets
        }
    }
    void raw(const QByteArray& data) { bytes_.append(data); }
    qsizetype size() const { return bytes_.size(); }
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// The frames (all of one size) as JPEG pictures at fps frames a second.
inline QByteArray mjpegAvi(const std::vector<testsupport::GreyFrame>& frames, int fps)
{
    const int w = frames.at(0).width;
    const int h = frames.at(0).height;
    std::vector<QByteArray> jpegs;
    for (const testsupport::GreyFrame& f : frames) {
        const QImage grey(f.data(), f.width, f.height, f.stride, QImage::Format_Grayscale8);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        grey.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPG", 95);
        jpegs.push_back(jpeg);
    }
    uint32_t largest = 0;
    for (const QByteArray& j : jpegs) {
        largest = std::max(largest, uint32_t(j.size()));
    }

    AviBytes a;
    const qsizetype riff = a.open("RIFF", "AVI ");
    const qsizetype hdrl = a.open("LIST", "hdrl");
    const qsizetype avih = a.open("avih");
    a.u32(uint32_t(1000000 / fps));  // microseconds a frame
    a.u32(largest * uint32_t(fps));  // bytes a second at most
    a.u32(0);                        // padding granularity
    a.u32(0x10);                     // has an index
    a.u32(uint32_t(jpegs.size()));   // frames
    a.u32(0);                        // initial frames
    a.u32(1);                        // streams
    a.u32(largest);                  // suggested buffer size
    a.u32(uint32_t(w));
    a.u32(uint32_t(h));
    for (int i = 0; i < 4; ++i) {
        a.u32(0);
    }
    a.close(avih);
    const qsizetype strl = a.open("LIST", "strl");
    const qsizetype strh = a.open("strh");
    a.fourcc("vids");
    a.fourcc("MJPG");
    a.u32(0);              // flags
    a.u16(0);              // priority
    a.u16(0);              // language
    a.u32(0);              // initial frames
    a.u32(1);              // scale ...
    a.u32(uint32_t(fps));  // ... and rate: fps frames a second
    a.u32(0);              // start
    a.u32(uint32_t(jpegs.size()));
    a.u32(largest);
    a.u32(0xffffffff);  // quality: default
    a.u32(0);           // sample size: varies
    a.u16(0);
    a.u16(0);
    a.u16(uint16_t(w));
    a.u16(uint16_t(h));
    a.close(strh);
    const qsizetype strf = a.open("strf");
    a.u32(40);  // bitmap info header size
    a.u32(uint32_t(w));
    a.u32(uint32_t(h));
    a.u16(1);   // planes
    a.u16(24);  // bits a pixel
    a.fourcc("MJPG");
    a.u32(uint32_t(w * h * 3));
    a.u32(0);
    a.u32(0);
    a.u32(0);
    a.u32(0);
    a.close(strf);
    a.close(strl);
    a.close(hdrl);

    const qsizetype movi = a.open("LIST", "movi");
    const qsizetype moviType = movi + 4;  // index offsets count from the 'movi' code
    std::vector<std::pair<uint32_t, uint32_t>> index;
    for (const QByteArray& j : jpegs) {
        const qsizetype at = a.size();
        const qsizetype chunk = a.open("00dc");
        a.raw(j);
        a.close(chunk);
        index.emplace_back(uint32_t(at - moviType), uint32_t(j.size()));
    }
    a.close(movi);
    const qsizetype idx1 = a.open("idx1");
    for (const auto& [offset, length] : index) {
        a.fourcc("00dc");
        a.u32(0x10);  // key frame
        a.u32(offset);
        a.u32(length);
    }
    a.close(idx1);
    a.close(riff);
    return a.bytes();
}

}  // namespace camtest
