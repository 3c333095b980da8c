/*
 * Checks the two steps that make a received message usable: message_fits judges the raw bytes by
 * kind, length, contents and number of players, and terminate_texts then ends the texts inside the
 * record. The tests build records, turn them into bytes where the fit is judged, and try the
 * values on both sides of each limit. Texts are filled to the last byte beforehand, so only the
 * call under test can end them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "net/session_messages.h"

namespace {

namespace kind = net_message_kind;

// The copy has exactly the size of the record, so the length check passes and the contents decide.
// Record must be trivially copyable for memcpy to be valid.
template <class Record>
std::vector<std::uint8_t> bytes_of(const Record& r) {
  std::vector<std::uint8_t> b(sizeof r);
  std::memcpy(b.data(), &r, sizeof r);
  return b;
}

TEST(Messages, EachKindIsTakenOnlyAtItsOwnSize) {
  // Zeros are acceptable contents for every kind, given one player, so only the length can cause a
  // refusal. The buffer must stay at least one byte larger than the largest message, because size
  // + 1 is tried as well.
  const std::vector<std::uint8_t> big(2000, 0);
  for (int k = 0; k <= 30; ++k) {
    const std::size_t size = message_size(k);
    if (k < kind::first || k > kind::last) {
      EXPECT_EQ(size, 0u) << k;
      EXPECT_FALSE(message_fits(k, big.data(), 4, 1)) << k;
      continue;
    }
    EXPECT_TRUE(message_fits(k, big.data(), size, 1)) << k;
    EXPECT_FALSE(message_fits(k, big.data(), size - 1, 1)) << k << " short";
    EXPECT_FALSE(message_fits(k, big.data(), size + 1, 1)) << k << " long";
  }
}

TEST(Messages, CountsIndicesAndPlacesOutsideTheirTablesAreRefused) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  const auto route_with = [](int count) {
    route_message m;
    m.route.count = count;
    return bytes_of(m);
  };
  const auto list_with = [](int count) {
    vehicle_list_message m;
    m.count = count;
    return bytes_of(m);
  };
  const auto table_with = [](int count) {
    player_table_message m;
    m.count = count;
    return bytes_of(m);
  };
  // Joined and left share this record but not their limit: a joining index may be anywhere in the
  // table, 0 to 23, while a leaving one must be below the current number of players.
  const auto event_at = [](int index) {
    player_event_message m;
    m.index = index;
    return bytes_of(m);
  };
  const auto place = [](float lon, float lat, float alt) {
    position_message m;
    m.longitude = lon, m.latitude = lat, m.altitude = alt;
    return bytes_of(m);
  };
  const struct {
    int kind;
    std::vector<std::uint8_t> bytes;
    bool fits;
  } cases[] = {
      {kind::route, route_with(0), true},           {kind::route, route_with(64), true},
      {kind::route, route_with(65), false},         {kind::route, route_with(-1), false},
      {kind::vehicle_list, list_with(24), true},    {kind::vehicle_list, list_with(25), false},
      {kind::vehicle_list, list_with(-1), false},   {kind::player_table, table_with(24), true},
      {kind::player_table, table_with(25), false},  {kind::player_table, table_with(-1), false},
      {kind::player_joined, event_at(23), true},    {kind::player_joined, event_at(24), false},
      {kind::player_joined, event_at(-1), false},   {kind::player_left, event_at(2), true},
      {kind::player_left, event_at(3), false},  // the count: three players, 0..2
      {kind::player_left, event_at(-1), false},     {kind::position, place(147.5f, 12.1f, 5), true},
      {kind::position, place(-360, 90, 0), true},   {kind::position, place(361, 0, 0), false},
      {kind::position, place(0, -90.5f, 0), false}, {kind::position, place(nan, 0, 0), false},
      {kind::position, place(0, 0, inf), false},
  };
  for (const auto& c : cases) {
    // The last argument is the number of players, here 3, which is why leaving index 2 fits and 3
    // does not.
    EXPECT_EQ(message_fits(c.kind, c.bytes.data(), c.bytes.size(), 3), c.fits)
        << "kind " << c.kind << " case " << (&c - cases);
  }
}

// With no zero byte left in a field, strlen gives the position of the terminator that the call
// wrote: 127 for the chat text.
TEST(Messages, TextsEndWithinTheirFields) {
  text_message chat;
  std::memset(chat.text, 'A', sizeof chat.text);
  terminate_texts(kind::chat, &chat);
  EXPECT_EQ(std::strlen(chat.text), 127u);

  vehicle_list_message list;
  std::memset(list.names, 'v', sizeof list.names);
  terminate_texts(kind::vehicle_list, &list);
  // Every name in the table is checked, though the test never sets a count.
  for (const auto& name : list.names) EXPECT_EQ(std::strlen(name), 39u);

  new_vehicle_message one;
  std::memset(one.name, 'n', sizeof one.name);
  terminate_texts(kind::new_vehicle, &one);
  EXPECT_EQ(std::strlen(one.name), 39u);

  player_table_message table;
  for (net_player& p : table.players) std::memset(p.name, 'p', sizeof p.name);
  terminate_texts(kind::player_table, &table);
  for (const net_player& p : table.players) EXPECT_EQ(std::strlen(p.name), 23u);
}

}  // namespace
