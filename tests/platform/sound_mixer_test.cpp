// The DirectSound layer and our mixer, heard through SDL's "disk" audio
// driver: volume, pan, two instances at once, stop, loop, resampling; and
// the lost-buffer restore through the stand-in's failure switch.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/directsound.h"
#include "platform/sound_window.h"
#include "sound_test_support.h"

namespace {

using sound_test::temp_folder;

// These tests play sounds through the DirectSound layer on an SDL driver that needs no hardware.
// With the disk driver, a sox tone is loaded, a buffer is created and started by window requests,
// the status check is polled until it ends, and closing the device lets the output file be read
// and compared with the loaded samples. With the dummy driver, hand-made formats and buffers test
// refusal and the refill after a loss. A directsound_id borrows its samples and format, so their
// owner has to outlive it. The variable below only lends its address as a window.
char window_handle;

// Owns the two blocks handed out by wave_load_file and frees them at the end of its scope. Pass it
// by reference, as a copy would free the same blocks a second time.
struct wave {
  std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  wave_format_record* format = nullptr;
  ~wave() { wave_free(data, format); }
  bool load(const std::string& name) { return wave_load_file(name.c_str(), &data, &size, &format) == 1; }
  // A frame holds one sample for each channel, so 0.2 seconds of 16-bit mono at 44100 Hz are 17640
  // bytes, block_align 2 and 8820 frames. The format has to be loaded first.
  int frames() const { return static_cast<int>(size / format->block_align); }
  // A sine starts at zero, so its first frame cannot be told from the silence before it in the
  // output. Tests subtract this count from the first audible output frame to find where the sound
  // began. A silent wave gives frames().
  int first_audible() const {
    for (int i = 0; i < frames(); ++i) {
      if (sample(i, 0) != 0.0f) return i;
    }
    return frames();
  }
  // Channel c of frame i as a 16-bit value.
  float sample(int i, int c) const {
    const std::uint8_t* p = data + static_cast<std::size_t>(i) * format->block_align;
    // 8-bit WAVE samples are unsigned with silence at 128, so 128 becomes 0, 0 becomes -32768 and
    // 255 becomes 32512, on the same scale as 16-bit samples.
    if (format->bits_per_sample == 8) return (static_cast<int>(p[c]) - 128) * 256.0f;
    std::int16_t s;
    // Copying the two bytes avoids a misaligned read through a cast pointer.
    std::memcpy(&s, p + 2 * c, 2);
    return s;
  }
  // A sum of squares, not a mean: silence around the sound adds nothing, so two recordings compare
  // without being aligned. The square root of the ratio of two energies is the ratio of their
  // amplitudes.
  double energy(int c) const {
    double e = 0;
    for (int i = 0; i < frames(); ++i) e += static_cast<double>(sample(i, c)) * sample(i, c);
    return e;
  }
};

// Packs the arguments as a window message would carry them. The value is widened with its sign, so
// a volume of -5000 is still negative when the receiver narrows it again.
std::intptr_t request(std::int32_t which, directsound_id* id, std::int32_t value = 0) {
  return sound_window_request(which, reinterpret_cast<std::uintptr_t>(id),
                              static_cast<std::uintptr_t>(static_cast<std::intptr_t>(value)));
}

// Copies only the pointers of the wave. The empty braces leave playing at 0 and buffer null, the
// state before a buffer is created.
directsound_id id_of(const wave& w, int looping = 0) {
  directsound_id id{};
  id.data = w.data;
  id.size = w.size;
  id.format = w.format;
  id.looping = looping;
  return id;
}

// A file that does not exist yet counts as 0 bytes, so a wait may begin before the driver has
// created it.
long file_size(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// Waits until the status check finds the buffer finished.
bool wait_finished(directsound_id* id) {
  // At most 5000 checks with a sleep of 1 ms between them, so a sound that never ends fails the
  // test after some five seconds instead of hanging it. The loop counts on the status check to
  // clear id->playing.
  for (int i = 0; i < 5000; ++i) {
    if (dsound.buffer_status_check(id) != host_ds_ok) return false;
    if (!id->playing) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Waits until the audio thread has written more bytes than now.
bool wait_output_grows(const std::string& name, long bytes) {
  // Growth is measured from the size at the call, so a second wait in the same test asks for new
  // output.
  long start = file_size(name);
  for (int i = 0; i < 5000; ++i) {
    if (file_size(name) > start + bytes) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The mixed output: 16-bit stereo frames from the disk driver's file.
struct output {
  std::vector<std::int16_t> left, right;
  // Both stay -1 when everything is silent. read does not reset them, so use a fresh output for
  // each file.
  int first = -1, last = -1;  // first and last frame that is not silent
  double energy(const std::vector<std::int16_t>& ch) const {
    double e = 0;
    for (std::int16_t s : ch) e += static_cast<double>(s) * s;
    return e;
  }
  void read(const std::string& name) {
    std::vector<std::uint8_t> bytes = sound_test::read_all(name);
    // Four bytes make a frame, two for each side; an incomplete frame at the end is dropped.
    std::size_t frames = bytes.size() / 4;
    left.resize(frames);
    right.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
      std::memcpy(&left[i], &bytes[4 * i], 2);
      std::memcpy(&right[i], &bytes[4 * i + 2], 2);
      // One audible side is enough, so a sound panned fully to one side still has a first and last
      // frame.
      if (left[i] || right[i]) {
        if (first < 0) first = static_cast<int>(i);
        last = static_cast<int>(i);
      }
    }
  }
};

class DiskMixer : public testing::Test {
 protected:
  temp_folder dir;
  std::string out_file;
  void SetUp() override {
    // A skip leaves SetUp before the device is opened. TearDown still runs then, so close has to
    // cope with a device that was not opened.
    SOUND_TEST_NEED_SOX();
    out_file = dir.file("mixed.raw");
    // The driver settings have to be in place before init opens the device. With a delay of 0 the
    // disk driver does not pace its writes, so seconds of audio pass in far less time.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out_file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    ASSERT_EQ(dsound.init(&window_handle), 1);
    // The frame-by-frame comparisons need the output at the rate of the 44100 Hz tones, so that
    // one input frame becomes one output frame.
    ASSERT_EQ(host_dsound_output_rate(dsound.object), 44100);
  }
  void TearDown() override {
    dsound.close();
    // Later tests in the same process, such as those on DummyDevice, expect the dummy driver
    // again.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  // The file name is built from rate, width and channels only, so two tones of the same format in
  // one test would share a file.
  void make(wave& w, int rate, int bits, int channels, double seconds, double gain_db = -1.0) {
    std::string name = dir.file("tone" + std::to_string(rate) + "_" + std::to_string(bits) + "_" +
                                std::to_string(channels) + ".wav");
    ASSERT_TRUE(sound_test::make_sine(name, rate, bits, channels, seconds, 441.0, gain_db));
    ASSERT_TRUE(w.load(name));
  }
  // Closes the device (which flushes the file) and reads what was mixed.
  output finish() {
    dsound.close();
    output o;
    o.read(out_file);
    return o;
  }
  // While the device is held, a test can set volume or pan, or start several buffers, before the
  // next frame is mixed.
  void pause(int on) { host_dsound_pause_device(dsound.object, on); }
};

TEST_F(DiskMixer, FullVolumePlaysTheSamplesOnceAndEnds) {
  wave w;
  make(w, 44100, 16, 1, 0.2);
  directsound_id id = id_of(w);
  ASSERT_EQ(request(row_dsoundnewdirectsoundbuffer, &id), 1);
  ASSERT_EQ(request(row_dsoundstartdsound, &id), 1);
  EXPECT_EQ(id.playing, 1);
  ASSERT_TRUE(wait_finished(&id));
  EXPECT_EQ(request(row_dsoundreleasedirectsoundbuffer, &id), 1);
  EXPECT_EQ(id.buffer, nullptr);
  output o = finish();
  ASSERT_GE(o.first, 0);
  // Steps back over the leading zero samples of the tone to the output frame that holds its sample
  // 0.
  int start = o.first - w.first_audible();
  ASSERT_GE(start, 0);
  // A sample near the end may be zero and look like silence, hence the two frames of tolerance.
  EXPECT_NEAR(o.last - start + 1, w.frames(), 2);
  for (int i = 0; i < w.frames() && start + i < static_cast<int>(o.left.size()); ++i) {
    // At full volume and centre pan, samples pass bit for bit, and a mono sound reaches both sides
    // unchanged.
    ASSERT_EQ(o.left[start + i], static_cast<std::int16_t>(w.sample(i, 0))) << "frame " << i;
    ASSERT_EQ(o.right[start + i], static_cast<std::int16_t>(w.sample(i, 0))) << "frame " << i;
  }
}

TEST_F(DiskMixer, HalfVolumeFactorIsMinus50Decibels) {
  wave w;
  make(w, 44100, 16, 1, 0.2);
  directsound_id id = id_of(w);
  ASSERT_EQ(request(row_dsoundnewdirectsoundbuffer, &id), 1);
  // The factor maps linearly to hundredths of a decibel, (0.5 - 1) * 10000 = -5000, so half the
  // factor is far less than half the amplitude.
  ASSERT_EQ(dsound_volume_from_factor(0.5f), -5000);
  pause(1);
  ASSERT_EQ(request(row_dsoundsetvolume, &id, dsound_volume_from_factor(0.5f)), 1);
  ASSERT_EQ(request(row_dsoundstartdsound, &id), 1);
  pause(0);
  ASSERT_TRUE(wait_finished(&id));
  output o = finish();
  // Hundredths of a decibel divided by 2000 give the power of ten of the amplitude: 10 to the
  // -2.5, about 0.0032. A peak near 29200 shrinks to about 92, where rounding to whole samples
  // matters, so energies are compared within 2 percent.
  double expected = std::pow(10.0, -5000 / 2000.0);
  EXPECT_NEAR(std::sqrt(o.energy(o.left) / w.energy(0)), expected, expected * 0.02);
  EXPECT_NEAR(std::sqrt(o.energy(o.right) / w.energy(0)), expected, expected * 0.02);
}

TEST_F(DiskMixer, PanQuarterRightLowersTheLeftSide) {
  wave w;
  make(w, 44100, 16, 1, 0.2);
  directsound_id id = id_of(w);
  ASSERT_EQ(request(row_dsoundnewdirectsoundbuffer, &id), 1);
  ASSERT_EQ(dsound_pan_from_value(0.25f), 5000);
  pause(1);
  ASSERT_EQ(request(row_dsoundsetpan, &id, dsound_pan_from_value(0.25f)), 1);
  ASSERT_EQ(request(row_dsoundstartdsound, &id), 1);
  pause(0);
  ASSERT_TRUE(wait_finished(&id));
  output o = finish();
  // A pan to the right leaves the right side at full level and lowers the left by the pan value,
  // here 50 decibels.
  double expected_left = std::pow(10.0, -5000 / 2000.0);
  EXPECT_NEAR(std::sqrt(o.energy(o.right) / w.energy(0)), 1.0, 0.01);
  EXPECT_NEAR(std::sqrt(o.energy(o.left) / w.energy(0)), expected_left, expected_left * 0.02);
}

TEST_F(DiskMixer, TwoInstancesOfOneSoundSum) {
  wave w;
  // At -7 decibels the peak is about 0.45 of full scale, so two copies add up to about 0.89 and
  // the sum does not clip.
  make(w, 44100, 16, 1, 0.2, -7.0);
  directsound_id a = id_of(w), b = id_of(w);
  ASSERT_EQ(request(row_dsoundnewdirectsoundbuffer, &a), 1);
  ASSERT_EQ(request(row_dsoundnewdirectsoundbuffer, &b), 1);
  // Both starts have to fall on the same output frame, or the sum would not be twice each sample.
  pause(1);
  ASSERT_EQ(request(row_dsoundstartdsound, &a), 1);
  ASSERT_EQ(request(row_dsoundstartdsound, &b), 1);
  pause(0);
  ASSERT_TRUE(wait_finished(&a));
  ASSERT_TRUE(wait_finished(&b));
  output o = finish();
  int start = o.first - w.first_audible();
  ASSERT_GE(start, 0);
  EXPECT_NEAR(o.last - start + 1, w.frames(), 2);
  for (int i = 0; i < w.frames(); ++i) {
    ASSERT_EQ(o.left[start + i], static_cast<std::int16_t>(2 * w.sample(i, 0))) << "frame " << i;
  }
}

TEST_F(DiskMixer, LoopingSoundLoopsUntilStopped) {
  wave w;
  make(w, 44100, 16, 1, 0.05);
  directsound_id id = id_of(w, 1);
  ASSERT_EQ(request(row_dsoundnewdirectsoundbuffer, &id), 1);
  ASSERT_EQ(request(row_dsoundstartdsound, &id), 1);
  // About six seconds of audio go by while it loops.
  ASSERT_TRUE(wait_output_grows(out_file, 1 << 20));
  ASSERT_EQ(dsound.buffer_status_check(&id), host_ds_ok);
  EXPECT_EQ(id.playing, 1);
  ASSERT_EQ(request(row_dsoundstopdsound, &id), 1);
  EXPECT_EQ(id.playing, 0);
  // This megabyte, 262144 frames, comes after the stop and supplies the silent tail of over 100000
  // frames checked at the end.
  ASSERT_TRUE(wait_output_grows(out_file, 1 << 20));
  output o = finish();
  ASSERT_GE(o.first, 0);
  int n = w.frames();
  int length = o.last - o.first + 1;
  // The loop is 2205 frames long, so this asks for more than 44100 frames, well below the 262144
  // waited for.
  EXPECT_GT(length, 20 * n);
  // Comparing each frame with the one a whole loop later shows a gap, a repeated sample or a wrong
  // length at the wrap.
  for (int i = o.first; i + n <= o.last; ++i) {
    ASSERT_EQ(o.left[i], o.left[i + n]) << "frame " << i;
  }
  // Silence after the stop.
  EXPECT_GT(static_cast<int>(o.left.size()) - 1 - o.last, 100000);
}

TEST_F(DiskMixer, StartWhilePlayingRestartsFromTheFirstSample) {
  wave w;
  make(w, 44100, 16, 1, 0.05);
  // Looping keeps the sound playing however much output passes before the second start.
  directsound_id id = id_of(w, 1);
  ASSERT_EQ(request(row_dsoundnewdirectsoundbuffer, &id), 1);
  pause(1);
  ASSERT_EQ(request(row_dsoundstartdsound, &id), 1);
  pause(0);
  // 65536 bytes are 16384 frames, more than seven rounds of the 2205-frame loop.
  ASSERT_TRUE(wait_output_grows(out_file, 1 << 16));
  pause(1);
  ASSERT_EQ(request(row_dsoundstartdsound, &id), 1);
  // Starts at 1 so that the 0 expected below has to come from the call. The device is paused, so
  // the position cannot move on before it is read.
  std::uint32_t position = 1;
  ASSERT_EQ(host_dsound_buffer_get_current_position(id.buffer, &position), host_ds_ok);
  EXPECT_EQ(position, 0u);
  std::uint32_t status = 0;
  ASSERT_EQ(host_dsound_buffer_get_status(id.buffer, &status), host_ds_ok);
  EXPECT_EQ(status, host_dsbstatus_playing | host_dsbstatus_looping);
  pause(0);
}

TEST_F(DiskMixer, LowerRatesAndWidthsAreConverted) {
  wave w;
  make(w, 22050, 8, 2, 0.1);
  directsound_id id = id_of(w);
  ASSERT_EQ(request(row_dsoundnewdirectsoundbuffer, &id), 1);
  ASSERT_EQ(request(row_dsoundstartdsound, &id), 1);
  ASSERT_TRUE(wait_finished(&id));
  output o = finish();
  ASSERT_GE(o.first, 0);
  // 0.1 seconds at 22050 Hz are 2205 frames, which become about 4410 at the output rate.
  EXPECT_NEAR(o.last - o.first + 1, 2 * w.frames(), 4);
  // Twice the frames at the same level.
  EXPECT_NEAR(o.energy(o.left) / (2 * w.energy(0)), 1.0, 0.02);
  EXPECT_NEAR(o.energy(o.right) / (2 * w.energy(1)), 1.0, 0.02);
}

TEST(DirectSound, ConversionsToHundredthsOfADecibel) {
  struct conversion {
    float value;
    std::int32_t volume;
    std::int32_t pan;
  };
  const conversion table[] = {
      {1.0f, 0, 10000},         {0.5f, -5000, 10000},  {0.0f, -10000, 0},      {1.2f, 0, 10000},
      {-0.5f, -10000, -10000},  {0.25f, -7500, 5000},  {0.6f, -4000, 10000},   {0.1f, -9000, 2000},
      {-0.25f, -10000, -5000},  {0.00004f, -9999, 0},  {-1.0f, -10000, -10000}, {0.875f, -1250, 10000},
  };
  // Volume is (value - 1) * 10000 held to -10000..0, and pan is value * 20000 held to
  // -10000..10000. Fractions are cut toward zero: 0.00004 gives -9999.6 and 0.8, thus -9999 and 0.
  for (const conversion& c : table) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(dsound_volume_from_factor(c.value), c.volume);
    EXPECT_EQ(dsound_pan_from_value(c.value), c.pan);
  }
  // NaN compares false with every bound, so it needs a result of its own: silence for volume,
  // centre for pan.
  EXPECT_EQ(dsound_volume_from_factor(std::nanf("")), -10000);
  EXPECT_EQ(dsound_pan_from_value(std::nanf("")), 0);
}

class DummyDevice : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(dsound.init(&window_handle), 1); }
  void TearDown() override { dsound.close(); }
};

std::vector<std::uint8_t> buffer_bytes(host_dsound_buffer* b, std::uint32_t size) {
  void* p1 = nullptr;
  void* p2 = nullptr;
  std::uint32_t n1 = 0, n2 = 0;
  // A lock of the entire buffer from offset 0 does not wrap, so the first region holds all the
  // bytes. A failed lock gives an empty vector, which fails the comparison in the tests.
  if (host_dsound_buffer_lock(b, 0, size, &p1, &n1, &p2, &n2, host_dsblock_entirebuffer) != host_ds_ok) return {};
  std::vector<std::uint8_t> out(static_cast<std::uint8_t*>(p1), static_cast<std::uint8_t*>(p1) + n1);
  host_dsound_buffer_unlock(b, p1, n1, p2, n2);
  return out;
}

TEST_F(DummyDevice, LostBufferIsRefilledAndStartedAgain) {
  std::vector<std::uint8_t> samples(4000);
  // Varying bytes make a shifted or partial refill visible, which a constant fill would hide.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 7);
  wave_format_record format{1, 1, 22050, 44100, 2, 16, 0};
  directsound_id id{samples.data(), static_cast<std::uint32_t>(samples.size()), &format, 1, 0, nullptr};
  ASSERT_EQ(request(row_dsoundnewdirectsoundbuffer, &id), 1);
  EXPECT_EQ(buffer_bytes(id.buffer, id.size), samples);
  ASSERT_EQ(request(row_dsoundstartdsound, &id), 1);

  host_dsound_lose_buffers(dsound.object);
  std::uint32_t status = 0;
  ASSERT_EQ(host_dsound_buffer_get_status(id.buffer, &status), host_ds_ok);
  // The loss also ends the playing state, while id.playing stays 1; that difference tells the
  // status check to start the buffer again.
  EXPECT_EQ(status, host_dsbstatus_bufferlost);
  // While lost, requests fail.
  EXPECT_EQ(request(row_dsoundstartdsound, &id), 0);
  EXPECT_EQ(request(row_dsoundsetvolume, &id, -100), 0);

  // The check restores the buffer, fills it again from id.data and restarts it with looping. The
  // caller's samples therefore have to stay valid for as long as the buffer exists.
  ASSERT_EQ(dsound.buffer_status_check(&id), host_ds_ok);
  ASSERT_EQ(host_dsound_buffer_get_status(id.buffer, &status), host_ds_ok);
  EXPECT_EQ(status, host_dsbstatus_playing | host_dsbstatus_looping);
  EXPECT_EQ(id.playing, 1);
  EXPECT_EQ(buffer_bytes(id.buffer, id.size), samples);
  request(row_dsoundreleasedirectsoundbuffer, &id);
}

TEST_F(DummyDevice, BufferThatStaysLostIsLeftForTheNextCheck) {
  std::vector<std::uint8_t> samples(400, 3);
  wave_format_record format{1, 1, 11025, 11025, 1, 8, 0};
  directsound_id id{samples.data(), static_cast<std::uint32_t>(samples.size()), &format, 0, 0, nullptr};
  ASSERT_EQ(request(row_dsoundnewdirectsoundbuffer, &id), 1);
  ASSERT_EQ(request(row_dsoundstartdsound, &id), 1);
  host_dsound_set_fail_restore(dsound.object, 1);
  host_dsound_lose_buffers(dsound.object);
  // A failed restore is not reported as an error, and playing stays 1, so the next check tries
  // again.
  EXPECT_EQ(dsound.buffer_status_check(&id), host_ds_ok);
  EXPECT_EQ(id.playing, 1);
  host_dsound_set_fail_restore(dsound.object, 0);
  EXPECT_EQ(dsound.buffer_status_check(&id), host_ds_ok);
  EXPECT_EQ(buffer_bytes(id.buffer, id.size), samples);
  request(row_dsoundreleasedirectsoundbuffer, &id);
}

TEST_F(DummyDevice, BadFormatsAndMissingBuffersFail) {
  std::vector<std::uint8_t> samples(64, 0);
  struct bad {
    const char* what;
    wave_format_record format;
  };
  // Each entry has one property that is refused. For the wrong block align, two channels of 16
  // bits need 4 bytes a frame, not 2.
  const bad cases[] = {
      {"a-law", {6, 1, 8000, 8000, 1, 8, 0}},        {"24 bits", {1, 1, 44100, 132300, 3, 24, 0}},
      {"6 channels", {1, 6, 44100, 529200, 12, 16, 0}}, {"wrong block align", {1, 2, 44100, 176400, 2, 16, 0}},
      {"rate 0", {1, 1, 0, 0, 2, 16, 0}},
  };
  for (const bad& c : cases) {
    SCOPED_TRACE(c.what);
    directsound_id id{samples.data(), 64, &c.format, 0, 0, nullptr};
    EXPECT_EQ(request(row_dsoundnewdirectsoundbuffer, &id), 0);
    EXPECT_EQ(id.buffer, nullptr);
  }
  wave_format_record format{1, 1, 11025, 22050, 2, 16, 0};
  // One byte is less than a single 2-byte frame, so there is nothing to play.
  directsound_id empty{samples.data(), 1, &format, 0, 0, nullptr};
  EXPECT_EQ(request(row_dsoundnewdirectsoundbuffer, &empty), 0);
  directsound_id none{};
  EXPECT_EQ(request(row_dsoundstartdsound, &none), 0);
  EXPECT_EQ(request(row_dsoundsetpan, &none, 0), 0);
  // Stopping what does not play, and releasing what has no buffer, succeed.
  EXPECT_EQ(request(row_dsoundstopdsound, &none), 1);
  EXPECT_EQ(request(row_dsoundreleasedirectsoundbuffer, &none), 1);
}

TEST(DirectSound, NoDeviceMeansNoSound) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  EXPECT_EQ(dsound.init(&window_handle), 0);
  EXPECT_EQ(dsound.object, nullptr);
  // With a working driver named again, the next init can fail only because of its null window.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_EQ(dsound.init(nullptr), 0);
  EXPECT_EQ(dsound.close(), 1);
}

}  // namespace
