// Instances share nothing but the process: eight on one context, interleaved frame by frame, and
// instances on two contexts driven by two threads at once each give exactly the picture they
// give alone. A control that picks the composite's program, changed mid-run, gives the picture
// of an instance that had it from the start.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "HostileHostSupport.h"
#include "ffglhost/HeadlessContext.h"

namespace {

using robust::CountDifferent;

constexpr uint32_t kW = 64;
constexpr uint32_t kH = 40;
constexpr int kFrames = 4;
constexpr int kLooks = 8;

struct Setting {
  uint32_t index;
  float value;
};

// Eight different looks: styles, keys, backgrounds, qualities and the motion controls.
std::vector<Setting> Look(int look) {
  switch (look) {
    case 0: return {};
    case 1: return {{0, 1.0f}, {2, 0.2f}};
    case 2: return {{0, 2.0f}, {18, 1.0f}, {16, 1.0f}};
    case 3: return {{21, 1.0f}, {22, 1.0f}, {23, 0.6f}};
    case 4: return {{21, 2.0f}, {6, 1.8f}, {4, 1.5f}};
    case 5: return {{18, 3.0f}, {19, 1.0f}, {20, 0.0f}};
    case 6: return {{22, 5.0f}, {10, 0.9f}, {11, 1.0f}};
    default: return {{0, 3.0f}, {25, 0.4f}, {13, 0.1f}};
  }
}

// Everything one instance needs on one context.
struct InstanceRun {
  FFInstanceID instance = nullptr;
  host::HostFramebuffer output;
};

class InstancesTest : public robust::HostileHost {
 protected:
  bool Start(InstanceRun& run, int look) {
    if (!host::CreateFramebuffer(run.output, kW, kH, host::PixelFormat::Rgba8)) return false;
    run.instance = plugin_.Instantiate(FFGLViewportStruct{0, 0, kW, kH});
    if (run.instance == nullptr) return false;
    return Set(run, Look(look));
  }
  bool Set(InstanceRun& run, const std::vector<Setting>& settings) {
    for (const Setting& s : settings)
      if (!plugin_.SetFloat(run.instance, s.index, s.value)) return false;
    return true;
  }
  bool Step(InstanceRun& run, const host::HostTexture& input) {
    host::BindFramebuffer(run.output, FFGLViewportStruct{0, 0, kW, kH});
    return plugin_.Process(run.instance, &input.record, run.output.framebuffer) == FF_SUCCESS;
  }
  std::vector<float> Finish(InstanceRun& run) {
    std::vector<float> picture = host::ReadPixels(run.output);
    plugin_.Deinstantiate(run.instance);
    run.output.Release();
    return picture;
  }
  // Each look's picture after kFrames frames, made with no other instance alive.
  std::vector<std::vector<float>> Alone(const host::HostTexture& input) {
    std::vector<std::vector<float>> pictures;
    for (int look = 0; look < kLooks; ++look) {
      InstanceRun run;
      EXPECT_TRUE(Start(run, look));
      for (int f = 0; f < kFrames; ++f) EXPECT_TRUE(Step(run, input));
      pictures.push_back(Finish(run));
    }
    return pictures;
  }
};

TEST_F(InstancesTest, EightInstancesOnOneContextEachGiveTheirPictureAlone) {
  host::HostTexture input;
  hosttest::MakeInput(input, kW, kH);
  const std::vector<std::vector<float>> alone = Alone(input);
  // The looks differ, so a picture from the wrong instance would show.
  for (int look = 1; look < kLooks; ++look) EXPECT_GT(CountDifferent(alone[look], alone[0], 0.02f), 0) << look;

  std::vector<InstanceRun> runs(kLooks);
  for (int look = 0; look < kLooks; ++look) ASSERT_TRUE(Start(runs[look], look)) << look;
  for (int f = 0; f < kFrames; ++f)
    for (int look = 0; look < kLooks; ++look) ASSERT_TRUE(Step(runs[look], input));
  for (int look = 0; look < kLooks; ++look)
    EXPECT_EQ(CountDifferent(Finish(runs[look]), alone[look], 0.5f / 255.0f), 0) << "look " << look;
  input.Release();
}

TEST_F(InstancesTest, InstancesOnTwoContextsDrivenByTwoThreadsEachGiveTheirPictureAlone) {
  host::HostTexture input;
  hosttest::MakeInput(input, kW, kH);
  const std::vector<std::vector<float>> alone = Alone(input);
  input.Release();

  // Two threads, each with its own context, input and two instances; contexts are made one at a
  // time, the frames run at once.
  constexpr int kThreads = 2;
  constexpr int kPerThread = 2;
  std::mutex creating;
  std::vector<std::vector<float>> pictures(kThreads * kPerThread);
  std::vector<std::string> problems(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      host::HeadlessContext context;
      {
        std::lock_guard<std::mutex> lock(creating);
        if (!context.Create(4, 1)) {
          problems[t] = "no context: " + context.Error();
          return;
        }
      }
      host::HostTexture own;
      hosttest::MakeInput(own, kW, kH);
      InstanceRun runs[kPerThread];
      for (int i = 0; i < kPerThread; ++i)
        if (!Start(runs[i], t * kPerThread + i)) problems[t] = "an instance would not start";
      for (int f = 0; f < kFrames && problems[t].empty(); ++f)
        for (InstanceRun& run : runs)
          if (!Step(run, own)) problems[t] = "a frame failed";
      for (int i = 0; i < kPerThread; ++i) pictures[t * kPerThread + i] = Finish(runs[i]);
      own.Release();
      std::lock_guard<std::mutex> lock(creating);
      context.Destroy();
    });
  }
  for (std::thread& t : threads) t.join();
  ASSERT_TRUE(context_.MakeCurrent());
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(problems[t], "") << "thread " << t;
  for (int i = 0; i < kThreads * kPerThread; ++i)
    EXPECT_EQ(CountDifferent(pictures[i], alone[i], 0.5f / 255.0f), 0) << "look " << i;
}

TEST_F(InstancesTest, CompositeProgramControlsChangedMidRunGiveAFreshInstancesPicture) {
  // "Background" (18) and "Subject Key" (22) pick the composite's program, "Style" (0) its
  // uniforms. The matte and the wake depend on neither style nor background, so an instance
  // switched before its last frame must draw that frame exactly as one that had the new values
  // all along. The key also drives the matte, so it stays as it was while the background changes.
  struct Case {
    const char* name;
    std::vector<Setting> before, after;
  };
  const Case cases[] = {
      {"Blue Stage to Black", {}, {{18, 2.0f}}},
      {"Black to Blue Stage", {{18, 2.0f}}, {{18, 0.0f}}},
      {"Transparent to Original (graded)", {{18, 1.0f}}, {{18, 3.0f}}},
      {"Clear Water to Mercury (metal)", {}, {{0, 3.0f}}},
      {"Mercury to Clear Water", {{0, 3.0f}}, {{0, 0.0f}}},
      {"Gold Liquid on Black to Ice on Blue Stage", {{0, 4.0f}, {18, 2.0f}}, {{0, 2.0f}, {18, 0.0f}}},
      {"green screen key, Black to Original (graded)", {{22, 3.0f}, {18, 2.0f}}, {{22, 3.0f}, {18, 3.0f}}},
  };
  host::HostTexture input;
  hosttest::MakeInput(input, kW, kH);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstanceRun switched, fresh, unswitched;
    ASSERT_TRUE(Start(switched, 0));
    ASSERT_TRUE(Set(switched, c.before));
    ASSERT_TRUE(Start(fresh, 0));
    ASSERT_TRUE(Set(fresh, c.after));
    ASSERT_TRUE(Start(unswitched, 0));
    ASSERT_TRUE(Set(unswitched, c.before));
    for (int f = 0; f < kFrames; ++f) {
      if (f == kFrames - 1) {
        ASSERT_TRUE(Set(switched, c.after));
      }
      ASSERT_TRUE(Step(switched, input));
      ASSERT_TRUE(Step(fresh, input));
      ASSERT_TRUE(Step(unswitched, input));
    }
    const std::vector<float> want = Finish(fresh), got = Finish(switched), old = Finish(unswitched);
    EXPECT_EQ(CountDifferent(got, want, 0.5f / 255.0f), 0);
    // The change shows, so a program left from before would be seen.
    EXPECT_GT(CountDifferent(old, want, 0.02f), 0);
  }
  input.Release();
}

}  // namespace
