// The recorder's schedule blocks (vendor page 0x28, 48 bytes each) and the
// translators between them and a ScheduleData.
//
// Types 2 and 3 pack four 6-bit slots into each 3-byte group (56 slots a
// block); type 4 gives each slot two bytes (21 slots a block) to carry the
// external trigger in and auxiliary trigger out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "schedule/schedule_data.h"

// One block. All fields are bytes, so the struct is exactly the 48 page bytes.
struct SchedulePacket {
  std::uint8_t type;           // 2, 3 or 4
  std::uint8_t block;          // 0 to the type's block count - 1
  std::uint8_t week_start[4];  // little-endian Unix seconds of slot 0
  std::uint8_t slot_data[42];

  std::uint32_t WeekStart() const;
  void SetWeekStart(std::uint32_t seconds);

  static SchedulePacket FromBytes(const std::uint8_t (&bytes)[48]);
  void ToBytes(std::uint8_t (&bytes)[48]) const;
};
static_assert(sizeof(SchedulePacket) == 48, "a schedule block is 48 bytes");

constexpr std::size_t kSlotsPerSixBitBlock = 56;  // types 2 and 3
constexpr std::size_t kSlotsPerTwoByteBlock = 21;  // type 4

// Blocks of a schedule type: 1, 3, 8, or 0 for a type without schedule.
std::uint8_t schedule_block_count(std::int32_t type);

// Unix seconds of Sunday 00:00:00 UTC of the UTC week holding now_utc.
std::int64_t week_start_utc(std::int64_t now_utc);
// The same for the current time.
std::int64_t week_start_utc();

// Packs the slots of one block. They hold no data; callers make one for a
// build or apply and destroy it through its own type (the base has no
// virtual destructor).
class DvrSchedulePacketTranslator {
 public:
  // Writes the slot data of the block named in packet.block; the header is
  // set already. Slots beyond the schedule's end pack as empty.
  virtual void Encode(SchedulePacket& packet, const ScheduleData& schedule) = 0;
  // Sets the block's slots with SetSlot; slots beyond the schedule's end are
  // left alone.
  virtual void Decode(ScheduleData& schedule, const SchedulePacket& packet) = 0;

 protected:
  ~DvrSchedulePacketTranslator() = default;
};

// Types 2 and 3: six bits a slot, bit 0 recording, 1 voice, 2 motion,
// 3 vibration, 4 PIR, 5 the further flag; first slot of a group lowest.
class DvrSchedulePacketTranslatorI : public DvrSchedulePacketTranslator {
 public:
  void Encode(SchedulePacket& packet, const ScheduleData& schedule) override;
  void Decode(ScheduleData& schedule, const SchedulePacket& packet) override;
};

// Type 3: same packing as type 2, over three blocks.
class DvrSchedulePacketTranslatorII : public DvrSchedulePacketTranslatorI {};

// Type 4: byte 0 as above plus bit 6 external trigger in and bit 7 auxiliary
// trigger out; byte 1 bit 0/1 their contact types, each only while its
// trigger is set.
class DvrSchedulePacketTranslatorIII : public DvrSchedulePacketTranslator {
 public:
  void Encode(SchedulePacket& packet, const ScheduleData& schedule) override;
  void Decode(ScheduleData& schedule, const SchedulePacket& packet) override;
};

// Fills block `block` of the schedule: header (type, block, week start = this
// UTC week's Sunday 00:00 less the standard UTC offset) and slot data. For a
// schedule type other than 2, 3, 4 the packet is left as it was.
void build_schedule_packet(const ScheduleData& schedule, std::uint8_t block,
                           SchedulePacket& packet);
// The same with the clock and the zone's offset given.
void build_schedule_packet(const ScheduleData& schedule, std::uint8_t block,
                           SchedulePacket& packet, std::int64_t now_utc,
                           std::int32_t utc_offset);

// Unpacks a block into *schedule. Packet types other than 2, 3, 4 change
// nothing. A schedule is created of the packet's type when there is none, and
// replaced by an empty one of the packet's type when its own type differs
// (a block of another format must not be read into it).
void apply_schedule_packet(std::unique_ptr<ScheduleData>& schedule, const SchedulePacket& packet);
