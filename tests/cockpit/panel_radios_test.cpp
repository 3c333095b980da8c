// The panel's three receivers: which radio each navaid kind tunes on which receiver, what the
// receivers read back and the distances they give, the reset and the calibration, and indices
// outside the scenery's navaid table (from lists, files or an older scenery).
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "cockpit/panel.h"
#include "plugins/plugin_abi.h"
#include "scene/scene_proxie.h"
#include "support/panel_fixture.h"
#include "support/temp_folder.h"

namespace {

namespace k = kind_code;

class panel_radios : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_dial(folder_);
    // Stations 0..3: NDB, VOR, ILS and one of another kind, all within range of the panel.
    const std::int32_t kinds[] = {navaid::adf, navaid::vor, navaid::ils, navaid::other};
    for (int i = 0; i < 4; ++i) {
      proxie.navaids[i] = {};
      proxie.navaids[i].kind = kinds[i];
      proxie.navaids[i].range = 1e6f;
      proxie.navaids[i].frequency = 100.0f + static_cast<float>(i);
    }
    proxie.navaid_count = 4;
  }
  void TearDown() override { proxie.navaid_count = 0; }

  // A panel of the radio kinds, their roles assigned as a loaded panel assigns them.
  std::unique_ptr<panel> make(std::initializer_list<std::int32_t> kinds) {
    auto p = std::make_unique<panel>();
    test_support::make_panel_root(*p, nullptr);
    for (std::int32_t kind : kinds)
      test_support::add_needle(*test_support::mount_instrument(*p, kind, 0.0f, 0.0f, 1.0f), 1.0f,
                               1.0f);
    for (int i = 0; i < p->instrument_count; ++i) p->assign_role(i);
    return p;
  }
  static std::int32_t tuned(const panel& p, int r) {
    std::int32_t index = -7;
    return p.tuned_navaid(index, r) ? index : -1;
  }

  test_support::temp_folder folder_;
};

TEST_F(panel_radios, EachKindTunesOnlyItsReceiversAndReadsBackThroughTheRoles) {
  enum { ndb = 0, vor = 1, ils = 2, other = 3 };
  const struct {
    std::initializer_list<std::int32_t> kinds;
    int navaid, receiver;
    bool tunes;
    int reads[3];  // receivers 1..3 afterwards, -1 none
  } cases[] = {
      {{k::adf, k::vor, k::vor}, ndb, 1, true, {ndb, -1, -1}},
      {{k::adf, k::vor, k::vor}, ndb, 2, false, {-1, -1, -1}},
      {{k::adf, k::vor, k::vor}, vor, 2, true, {-1, vor, -1}},
      {{k::adf, k::vor, k::vor}, vor, 3, true, {-1, -1, vor}},
      {{k::adf, k::vor, k::vor}, vor, 1, false, {-1, -1, -1}},
      {{k::adf, k::vor, k::vor}, ils, 2, false, {-1, -1, -1}},  // no ILS role on this panel
      {{k::ils, k::vor}, ils, 3, false, {-1, -1, -1}},          // an ILS never on NAV 2
      {{k::ils, k::vor}, other, 2, false, {-1, -1, -1}},
      {{k::vor}, ndb, 1, false, {-1, -1, -1}},  // no ADF on the panel
      // An HSI alone holds the ILS role and NAV 1: an ILS tunes it through the ILS role.
      {{k::hsi}, ils, 2, true, {-1, ils, -1}},
      {{k::hsi}, vor, 2, true, {-1, vor, -1}},
      {{k::rmi}, ndb, 1, true, {ndb, -1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "navaid " << c.navaid << " on " << c.receiver << ", "
                                    << c.kinds.size() << " instruments from " << *c.kinds.begin());
    const auto p = make(c.kinds);
    EXPECT_EQ(p->tune_navaid(c.navaid, c.receiver), c.tunes);
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(tuned(*p, r), c.reads[r - 1]) << "receiver " << r;
  }
}

TEST_F(panel_radios, NavOneReadsItsVorBeforeTheIlsAndIndexZeroCounts) {
  // An ILS instrument (ILS role, NAV 1) and a VOR (NAV 2): the VOR stays on NAV 2.
  auto p = make({k::ils, k::vor});
  proxie.navaids[0].kind = navaid::vor;  // index 0 counts as a tuned index
  ASSERT_TRUE(p->tune_navaid(2, 2));     // the ILS on the ILS role
  ASSERT_TRUE(p->tune_navaid(0, 2));     // the VOR on NAV 1, the same instrument here
  EXPECT_EQ(tuned(*p, 2), 0);
  // A VOR on NAV 1 of its own and an ILS on the ILS role: NAV 1 reports the VOR.
  p = make({k::vor, k::adi});
  ASSERT_TRUE(p->tune_navaid(2, 2));
  EXPECT_EQ(tuned(*p, 2), 2) << "the ILS while NAV 1 is untuned";
  ASSERT_TRUE(p->tune_navaid(1, 2));
  EXPECT_EQ(tuned(*p, 2), 1);
}

TEST_F(panel_radios, IndicesOutsideTheTableAreRefusedAndAShrunkTableReadsUntuned) {
  auto p = make({k::adf, k::vor, k::vor});
  for (std::int32_t bad : {-1, 4, 5000, scene_proxie::navaid_capacity})
    EXPECT_FALSE(p->tune_navaid(bad, 2)) << bad;
  EXPECT_EQ(tuned(*p, 2), -1);
  ASSERT_TRUE(p->tune_navaid(1, 3));
  ASSERT_TRUE(p->tune_navaid(0, 1));
  p->update();
  float metres = -1.0f;
  EXPECT_TRUE(p->dme_distance(metres, 3));
  // A scenery change leaves a smaller table: the old indices are no longer tuned stations.
  proxie.navaid_count = 1;
  EXPECT_EQ(tuned(*p, 3), -1);
  EXPECT_FALSE(p->dme_distance(metres, 3));
  EXPECT_EQ(tuned(*p, 1), 0);
}

TEST_F(panel_radios, DmeComesFromTheLastUpdateTheAdfOnlyWhileReceiving) {
  auto p = make({k::adf, k::vor, k::vor});
  test_support::place_station(navaid::adf, 3000.0f, 4000.0f, 1e6f);
  proxie.navaids[1] = proxie.navaids[0];
  proxie.navaids[1].kind = navaid::vor;
  proxie.navaid_count = 2;
  float metres = -1.0f;
  EXPECT_FALSE(p->dme_distance(metres, 1)) << "untuned";
  ASSERT_TRUE(p->tune_navaid(0, 1));
  ASSERT_TRUE(p->tune_navaid(1, 2));
  EXPECT_FALSE(p->dme_distance(metres, 1)) << "not yet received";
  EXPECT_TRUE(p->dme_distance(metres, 2)) << "NAV 1 answers once tuned";
  proxie.clock_ms += 1000;
  p->update();
  ASSERT_TRUE(p->dme_distance(metres, 1));
  EXPECT_NEAR(metres, 5000.0f, 1.0f);
  ASSERT_TRUE(p->dme_distance(metres, 2));
  EXPECT_NEAR(metres, 5000.0f, 1.0f);
  EXPECT_FALSE(p->dme_distance(metres, 3));
  EXPECT_FALSE(p->dme_distance(metres, 0));
  EXPECT_FALSE(p->dme_distance(metres, 4));
}

TEST_F(panel_radios, ResetUntunesEverythingAndCalibrationSetsGyroAndAdfCards) {
  auto p = make({k::adf, k::vor, k::gyro, k::vor});
  float heading = 1.25f;
  link_input<link_heading>(p->inputs, &heading);
  for (int i = 0; i < p->instrument_count; ++i) p->instruments[i]->offset = 0.5f;
  ASSERT_TRUE(p->tune_navaid(0, 1));
  ASSERT_TRUE(p->tune_navaid(1, 3));
  p->calibrate_gyro_adf();
  EXPECT_FLOAT_EQ(p->instruments[0]->offset, 1.25f) << "the ADF card to the heading";
  EXPECT_FLOAT_EQ(p->instruments[1]->offset, 0.5f) << "a VOR's course stays";
  EXPECT_FLOAT_EQ(p->instruments[2]->offset, 0.0f) << "the gyro to 0";
  p->reset_radios();
  for (int i = 0; i < p->instrument_count; ++i) {
    EXPECT_EQ(p->instruments[i]->tuned_navaid, -1);
    EXPECT_FLOAT_EQ(p->instruments[i]->offset, 0.0f);
  }
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(tuned(*p, r), -1);
}

}  // namespace
