/*
 * Tests how the main window is fitted to its monitor. fit_limit gives the largest logical size for
 * a monitor, and fitted_size decides whether an outer size must shrink and to what.
 * fit_window_to_monitor is run inside an app built on FakeDesktop, whose log lists each window
 * call in order. The last test checks that the portal page-load hook ends the run when the tray
 * state is missing.
 */
#include "src/main_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "runtime/core/app.h"
#include "src/portal_status.h"
#include "tests/support/fake_desktop.h"

namespace {

using namespace runtime::core;
using fakes::FakeDesktop;
using testing::ElementsAre;

Monitor monitor(std::uint32_t width, std::uint32_t height, double scale) {
  Monitor m;
  m.size = {width, height};
  m.scale_factor = scale;
  return m;
}

// Expected limits are 90% of the logical size (physical size divided by scale), raised per axis to
// at least 1100 by 700. For example, 1024x768 gives 921.6x691.2, which is lifted to 1100x700, and
// 1920x1080 at 1.5 behaves like 1280x720.
TEST(FitLimit, FiveMonitors) {
  struct Case {
    Monitor monitor;
    LogicalSize limit;
  };
  const Case cases[] = {
      {monitor(1920, 1080, 1.0), {1728.0, 972.0}},  {monitor(1280, 720, 1.0), {1152.0, 700.0}},
      {monitor(1920, 1080, 1.5), {1152.0, 700.0}},  {monitor(3840, 2160, 2.0), {1728.0, 972.0}},
      {monitor(2560, 1440, 1.0), {2304.0, 1296.0}}, {monitor(1024, 768, 1.0), {1100.0, 700.0}},
  };
  for (const auto& c : cases) {
    const LogicalSize limit = shell::fit_limit(c.monitor);
    EXPECT_DOUBLE_EQ(limit.width, c.limit.width) << c.monitor.size.width << "@" << c.monitor.scale_factor;
    EXPECT_DOUBLE_EQ(limit.height, c.limit.height) << c.monitor.size.width << "@" << c.monitor.scale_factor;
  }
}

TEST(FittedSize, ShrinksOnlyWhatIsAboveTheLimit) {
  struct Case {
    Monitor monitor;
    PhysicalSize outer;
    std::optional<LogicalSize> set;
  };
  // The outer size is turned into logical units and only the axes above the limit are clamped. For
  // example, 2430x1560 at 1.5 is 1620x1040 logical, which clamps to 1152x700, and an axis exactly
  // at its limit is left as is.
  const Case cases[] = {
      {monitor(1920, 1080, 1.0), {1620, 1040}, LogicalSize{1620.0, 972.0}},
      {monitor(1280, 720, 1.0), {1620, 1040}, LogicalSize{1152.0, 700.0}},
      {monitor(1920, 1080, 1.5), {2430, 1560}, LogicalSize{1152.0, 700.0}},
      {monitor(3840, 2160, 2.0), {3240, 2080}, LogicalSize{1620.0, 972.0}},
      {monitor(2560, 1440, 1.0), {1620, 1040}, std::nullopt},
      // Height exactly at the limit, width within: not resized.
      {monitor(1920, 1080, 1.0), {1700, 972}, std::nullopt},
      // Too tall only: the width becomes the former outer width.
      {monitor(1920, 1080, 1.0), {1616, 1039}, LogicalSize{1616.0, 972.0}},
      // Too wide only.
      {monitor(1920, 1080, 1.0), {1800, 900}, LogicalSize{1728.0, 900.0}},
  };
  for (const auto& c : cases) {
    auto set = shell::fitted_size(c.monitor, c.outer);
    ASSERT_EQ(set.has_value(), c.set.has_value()) << c.outer.width << "x" << c.outer.height;
    if (set) {
      EXPECT_DOUBLE_EQ(set->width, c.set->width);
      EXPECT_DOUBLE_EQ(set->height, c.set->height);
    }
  }
}

// Runs fit_window_to_monitor on window "main" of a fake desktop; gives the log from the fit on.
std::vector<std::string> fit_log(FakeDesktop& desk) {
  // One hidden window is configured so the builder creates window "main" without showing it.
  runtime::context::AppContext context;
  runtime::context::WindowSettings window;
  window.visible = false;
  context.config.window_settings.push_back(window);
  std::size_t mark = 0;
  std::ostringstream err;
  runtime::core::AppBuilder builder(desk.factory(), err);
  builder.setup_hook([&](const AppControl& app) {
    // The mark is taken inside the setup hook, so startup calls made before the fit are left out
    // of the result.
    mark = desk.log_size();
    auto main = shell::main_webview_window(app);
    EXPECT_TRUE(main);
    if (main) shell::fit_window_to_monitor(main->window);
    return runtime::Status{};
  });
  auto ran = std::move(builder).build_and_run(std::move(context));
  EXPECT_TRUE(ran);
  auto log = desk.log_since(mark);
  log.pop_back();  // the window's destruction at the end of the run
  return log;
}

TEST(FitWindow, ResizesThenCentres) {
  FakeDesktop desk;
  desk.outer_size = {1620, 1040};
  // Only the height 1040 is above the limit, so the new size keeps the width and lowers the height
  // to 972, and centring follows the resize.
  EXPECT_THAT(fit_log(desk), ElementsAre("window main: current_monitor", "window main: outer_size",
                                         "window main: set_size 1620x972", "window main: center"));
}

TEST(FitWindow, CentresWhenItFitsOrTheResizeFails) {
  FakeDesktop fits;
  fits.outer_size = {1000, 600};
  EXPECT_THAT(fit_log(fits),
              ElementsAre("window main: current_monitor", "window main: outer_size", "window main: center"));
  FakeDesktop failing;
  failing.failing.insert("window.set_size");
  // A failed set_size is still logged, and centring goes ahead anyway.
  EXPECT_THAT(fit_log(failing), ElementsAre("window main: current_monitor", "window main: outer_size",
                                            "window main: set_size 1616x972", "window main: center"));
}

TEST(FitWindow, NoMonitorOrNoSizeLeavesTheWindowAlone) {
  FakeDesktop none;
  none.monitor.reset();
  // With no monitor, or an error asking for it, nothing after current_monitor is called; an
  // outer_size error stops before any resize or centring.
  EXPECT_THAT(fit_log(none), ElementsAre("window main: current_monitor"));
  FakeDesktop monitor_error;
  monitor_error.failing.insert("window.current_monitor");
  EXPECT_THAT(fit_log(monitor_error), ElementsAre("window main: current_monitor"));
  FakeDesktop size_error;
  size_error.failing.insert("window.outer_size");
  EXPECT_THAT(fit_log(size_error), ElementsAre("window main: current_monitor", "window main: outer_size"));
}

TEST(PortalStatus, MissingTrayStateIsFatalAndNamesTheType) {
  FakeDesktop desk;
  runtime::context::AppContext context;
  context.config.window_settings.emplace_back();
  // Navigating to the sign-in page fires the page-load hook with no tray state set up, and the
  // second queued step must never be reached.
  desk.then([&] { desk.navigate("main", "https://www.horalis.example/u/signin"); });
  desk.then([&] { desk.record("step must not run"); });
  std::ostringstream err;
  runtime::core::AppBuilder builder(desk.factory(), err);
  builder.page_load_hook(shell::on_portal_page_load);
  auto ran = std::move(builder).build_and_run(std::move(context));
  ASSERT_TRUE(ran);
  // The run reports exit code 101, and its error output names the missing type.
  EXPECT_EQ(*ran, 101);
  EXPECT_THAT(err.str(), testing::HasSubstr("`shell::TrayState`"));
  EXPECT_THAT(desk.log(), testing::Not(testing::Contains("step must not run")));
}

}  // namespace
