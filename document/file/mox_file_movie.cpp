// Movie export: each visible layer becomes a frame, over the bottom layer when that shows, and
// the frames go into an AVI file, an animated GIF or numbered PNG files.
#include "document/mox_file.h"

#include "document/file/movie_options.h"
#include "framework/app_list.h"
#include "image/codecs/dib_png.h"
#include "image/codecs/gif_save.h"
#include "platform/devices/win_avi.h"
#include "platform/system/win_error.h"
#include "platform/system/win_file.h"
#include "platform/text_format.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Frames are shown at five samples a second; slower speeds repeat each frame.
constexpr DWORD movie_rate = 5;
constexpr DWORD movie_quality = 10000;
// A bottom layer at this opacity or below counts as not showing, even when its visible flag is
// set.
constexpr float hidden_opacity = 0.01f;
// The grey the GIF writer turns transparent where no layer covers the backdrop.
constexpr BYTE gif_clear_r = 212, gif_clear_g = 211, gif_clear_b = 210;

// How often each frame is written: 5 at speeds 0..19 down to 1 at 80..100 (and below 0).
int repetitions(int32_t speed) {
    if (speed < 0) return 1;
    // The integer division cuts the speed into bands of twenty: speed 50 gives 250 / 100 = 2, so
    // each frame is written 5 - 2 = 3 times and lasts 0.6 seconds at five samples a second. From
    // 80 up the quotient is 4 or more and the frame is written once.
    const int32_t a = speed * 5 / 100;
    if (a <= 0) return 5;
    if (a > 3) return 1;
    return 5 - a;
}

// Lets every early return in the export release its bitmaps through layer_bitmap_free.
struct layer_bitmap_deleter {
    void operator()(layer_bitmap* b) const { layer_bitmap_free(b); }
};
using bitmap_ptr = std::unique_ptr<layer_bitmap, layer_bitmap_deleter>;

BITMAPINFOHEADER format_of(const dib* image) {
    const dib_header& h = image->header;
    BITMAPINFOHEADER out{};
    out.biSize = 40;
    out.biWidth = h.biWidth;
    out.biHeight = h.biHeight;
    out.biPlanes = 1;
    out.biBitCount = 24;
    out.biCompression = 0;
    // The size counts whole rows including their padding; the AVI branch uses it both as the
    // suggested buffer size and as the length of each sample it writes.
    out.biSizeImage = DWORD(dib_row_stride(image) * size_t(dib_height(image)));
    return out;
}

} // namespace

LONG mox_file_data::background_shows() const {
    if (!has_layers()) return 0;
    // Needs both the flag and the opacity: a visible bottom layer at opacity 0.005 gives 0, and so
    // does a hidden one at full opacity.
    return layer_opacity(0) > hidden_opacity ? layer_visible(0) : 0;
}

::layer_bitmap* mox_file_data::movie_backdrop(int kind) const {
    const LONG shows = background_shows();
    // Null is a valid answer here, not a failure: movie_frame then starts from a bitmap with
    // alpha, so the pictures keep their transparency. The caller has to tell this case from
    // running out of memory.
    if (kind == MOVIE_KIND_PNG && !shows) return nullptr;
    ::layer_bitmap* backdrop = layer_bitmap_create(width, height, 0, 0);
    if (!backdrop) return nullptr;
    const ::layer_bitmap* bottom = layer_bitmap(0);
    if (bottom && layer_visible(0)) layer_bitmap_merge(backdrop, bottom, width, height, layer_opacity(0), nullptr);
    // Must come after the merge: a visible bottom layer too faint to count as showing has already
    // been merged, and the fill covers it so that the whole backdrop has the one clear grey.
    if (kind == MOVIE_KIND_GIF && !shows)
        layer_bitmap_fill_colour(backdrop, gif_clear_r, gif_clear_g, gif_clear_b, 1.0f, 0, 0);
    return backdrop;
}

::layer_bitmap* mox_file_data::movie_frame(const ::layer_bitmap* backdrop, int index) const {
    ::layer_bitmap* frame = backdrop ? layer_bitmap_clone(backdrop) : layer_bitmap_create_alpha(width, height, 0, 0);
    if (!frame) return nullptr;
    const ::layer_bitmap* source = layer_bitmap(index);
    // Layer 0 is never merged here because movie_backdrop has already put it in. When it is the
    // only visible layer, index is 0 and the frame is the plain backdrop.
    if (index != 0 && source && layer_visible(index))
        layer_bitmap_merge(frame, source, width, height, layer_opacity(index), nullptr);
    return frame;
}

// Builds the backdrop once, then makes one frame at a time from it and hands it to the writer for
// the chosen kind, so only one frame is held in memory. Returns 1 on success; on 0, error_ holds
// the reason.
int mox_file_data::export_movie(const movie_options* options, const char* path) {
    error_ = "";
    if (!owner || !has_layers() || !options || options->kind < 0 || !path || !path[0]) {
        error_ = "there is no document to export";
        return 0;
    }
    if (options->kind > MOVIE_KIND_PNG) {
        error_ = "unknown movie kind";
        return 0;
    }
    // The visible layers, bottom first; a visible bottom layer is the backdrop of the others
    // rather than a frame of its own.
    std::vector<int> visible;
    for (int i = 0; i < count; i++)
        if (layer_visible(i)) visible.push_back(i);
    if (visible.empty()) {
        error_ = "no layer is visible";
        return 0;
    }
    // Visible layers {0, 2, 3} give frames {2, 3}, and {1, 3} stay as they are. A lone {0} is kept
    // too, otherwise the movie would have no frame.
    const size_t first = visible.size() > 1 && visible[0] == 0 ? 1 : 0;
    const std::vector<int> frames(visible.begin() + long(first), visible.end());
    const int r = repetitions(options->speed);
    const int kind = options->kind;

    bitmap_ptr backdrop(movie_backdrop(kind));
    // Repeats the condition under which movie_backdrop returns null on purpose; any other null
    // means the allocation failed. The two conditions must be changed together.
    if (!backdrop && !(kind == MOVIE_KIND_PNG && !background_shows())) {
        error_ = "not enough memory for the movie";
        return 0;
    }
    app_filename parts(path);

    if (kind == MOVIE_KIND_GIF) {
        _gifsave gif;
        // The fourth argument is 1 exactly when movie_backdrop filled the backdrop with the clear
        // grey, so both must keep following background_shows().
        if (!gif.open(int(height), path, int(width), background_shows() ? 0 : 1, options->loop != 0 ? 1 : 0)) {
            error_ = "the GIF file cannot be created";
            return 0;
        }
        for (int index : frames) {
            bitmap_ptr frame(movie_frame(backdrop.get(), index));
            if (!frame) {
                error_ = "not enough memory for the movie";
                return 0;
            }
            for (int k = 0; k < r; k++)
                if (!gif.add_frame(frame->image)) {
                    error_ = "the GIF file could not be written";
                    return 0;
                }
        }
        if (!gif.close()) {
            error_ = "the GIF file could not be written";
            return 0;
        }
        return 1;
    }

    if (kind == MOVIE_KIND_PNG) {
        // The sequence is put in place only once every picture of it is written: a failure
        // leaves every file of an earlier sequence as it was.
        replacing_file_set sequence;
        std::vector<BYTE> bytes;
        int number = 1;
        for (int index : frames) {
            char name[MOX_PATH_SIZE + 16];
            // Numbers count frames, not layers: visible layers 2 and 5 become _01 and _02. The
            // speed plays no part here, as each picture is written once.
            const size_t length = text_format(name, sizeof name, "%s%s_%02d.png", {parts.folder, parts.name, number++});
            // A name that leaves no spare byte in the buffer may have been cut, so it is refused
            // rather than written under a wrong name.
            if (length + 1 >= sizeof name) {
                error_ = "the file name is too long";
                return 0;
            }
            bitmap_ptr frame(movie_frame(backdrop.get(), index));
            if (!frame) {
                error_ = "not enough memory for the movie";
                return 0;
            }
            if (!dib_encode_png(frame->image, frame->alpha, &bytes)) {
                error_ = "not enough memory for the movie";
                return 0;
            }
            // An earlier picture marked read-only could not be replaced. The result is ignored
            // because usually no such file exists yet.
            SetFileAttributesA(name, FILE_ATTRIBUTE_NORMAL);
            if (!sequence.add(name, bytes.data(), bytes.size())) {
                error_ = "a picture of the sequence could not be written";
                return 0;
            }
        }
        if (!sequence.commit()) {
            error_ = "the pictures of the sequence could not be put in place";
            return 0;
        }
        return 1;
    }

    // AVI: one video stream at five samples a second, each frame written r times as key frames.
    AVIFileInit();
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr, compressed = nullptr;
    // From AVIFileInit on, errors set this flag and break instead of returning, so that the
    // releases and AVIFileExit below always run.
    bool stopped = false;
    // Runs on across frames: with r = 3 the first frame takes samples 0 to 2 and the second 3 to
    // 5.
    LONG sample = 0;
    for (int index : frames) {
        bitmap_ptr frame(movie_frame(backdrop.get(), index));
        if (!frame) {
            error_ = "not enough memory for the movie";
            stopped = true;
            break;
        }
        dib* image = frame->image;
        BITMAPINFOHEADER format = format_of(image);
        // The file and its streams are set up with the first frame, whose picture supplies the
        // format. If that frame cannot be made, the target is never opened.
        if (!file) {
            if (AVIFileOpenA(&file, path, OF_CREATE | OF_WRITE, nullptr) != AVIERR_OK) {
                error_ = "the movie file cannot be created";
                stopped = true;
                break;
            }
            AVISTREAMINFOA info{};
            info.fccType = streamtypeVIDEO;
            // The rate divided by the scale gives the samples per second, here 5 / 1.
            info.dwScale = 1;
            info.dwRate = movie_rate;
            info.dwSuggestedBufferSize = format.biSizeImage;
            info.rcFrame = RECT{0, 0, width, height};
            std::strcpy(info.szName, "Mox_Video");
            if (AVIFileCreateStreamA(file, &stream, &info) != AVIERR_OK) {
                error_ = "the movie stream cannot be created";
                stopped = true;
                break;
            }
            AVICOMPRESSOPTIONS compression{};
            compression.fccType = streamtypeVIDEO;
            compression.fccHandler = mmioFOURCC('m', 's', 'v', 'c');
            compression.dwQuality = movie_quality;
            compression.dwFlags = AVICOMPRESSF_VALID;
            if (AVIMakeCompressedStream(&compressed, stream, &compression, nullptr) != AVIERR_OK) {
                // Without that codec the user picks a compressor.
                compression = AVICOMPRESSOPTIONS{};
                compression.dwQuality = movie_quality;
                // AVISaveOptions takes an array with one options pointer per stream and writes the
                // user's choice into compression. Cancelling the dialog ends the export with an
                // error.
                AVICOMPRESSOPTIONS* chosen[1] = {&compression};
                if (!AVISaveOptions(nullptr, 0, 1, &stream, chosen) ||
                    AVIMakeCompressedStream(&compressed, stream, &compression, nullptr) != AVIERR_OK) {
                    error_ = "no compressor was chosen for the movie";
                    stopped = true;
                    break;
                }
            }
            // The format describes the uncompressed pictures handed in, and has to be set on the
            // compressed stream before its first sample is written.
            if (AVIStreamSetFormat(compressed, 0, &format, LONG(sizeof format)) != AVIERR_OK) {
                error_ = "the movie format cannot be set";
                stopped = true;
                break;
            }
        }
        for (int k = 0; k < r; k++) {
            if (AVIStreamWrite(compressed, sample++, 1, dib_bits(image), LONG(format.biSizeImage), AVIIF_KEYFRAME,
                               nullptr, nullptr) != AVIERR_OK) {
                error_ = "the movie file could not be written";
                stopped = true;
                break;
            }
        }
        // The break above leaves only the repetition loop; this one ends the frames as well.
        if (stopped) break;
    }
    // Streams are released before the file they belong to, and the compressed stream before the
    // one it wraps. Either is null when setup stopped early.
    if (compressed) AVIStreamRelease(compressed);
    if (stream) AVIStreamRelease(stream);
    // Releasing the file finishes it: the target is replaced only by a complete movie.
    bool written = false;
    if (file) {
        // The discard has to come before the release, since the release is what finishes the file.
        if (stopped) {
            // Nothing of an interrupted movie may replace the target.
            avi_file_discard(file);
            AVIFileRelease(file);
        } else {
            AVIFileRelease(file);
            // The outcome is read from the thread's last error, so no other call may come between
            // the release and this line.
            written = GetLastError() == ERROR_SUCCESS;
            if (!written) error_ = "the movie file could not be written";
        }
    }
    AVIFileExit();
    return written && !stopped ? 1 : 0;
}

int mox_file::export_movie(const movie_options* options, const char* file_path) {
    // The lambda runs the export on the document's data, which checks the path and options again
    // and sets its own error text.
    return write_command(is_open && has_layers() && options, "there is no document to export", file_path,
                         [&] { return data->export_movie(options, file_path); });
}
