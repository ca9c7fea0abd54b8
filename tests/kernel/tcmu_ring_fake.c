/*
 * Lays out a command ring in ordinary memory for tests. tcmu_fake_init writes a mailbox whose ring
 * starts at TCMU_FAKE_RING_OFFSET. The push functions write an entry at the head and advance it
 * the way a kernel would, returning the entry's ring offset. The accessors read back the head,
 * tail and the response fields that tcmu_ring_serve writes over an entry. Pushes never wrap;
 * tcmu_fake_move_to places head and tail near the end so wrapping can be tested.
 */
#include "tests/kernel/tcmu_ring_fake.h"

#include <linux/target_core_user.h>
#include <string.h>

static struct tcmu_mailbox* mailbox_of(void* map) { return map; }
static const struct tcmu_mailbox* const_mailbox_of(const void* map) { return map; }

/* at is an offset within the ring, as the push functions return. */
static struct tcmu_cmd_entry* entry_at(void* map, long at) {
  return (struct tcmu_cmd_entry*)((unsigned char*)map + TCMU_FAKE_RING_OFFSET + at);
}

static const struct tcmu_cmd_entry* const_entry_at(const void* map, long at) {
  return (const struct tcmu_cmd_entry*)((const unsigned char*)map + TCMU_FAKE_RING_OFFSET + at);
}

/* The map must hold TCMU_FAKE_RING_OFFSET plus ring_size bytes; can_read_length decides whether
   serve_command may report short reads. */
void tcmu_fake_init(void* map, uint32_t ring_size, int can_read_length) {
  struct tcmu_mailbox* mailbox = mailbox_of(map);
  memset(mailbox, 0, sizeof *mailbox);
  mailbox->version = TCMU_MAILBOX_VERSION;
  mailbox->flags = TCMU_MAILBOX_FLAG_CAP_OOOC | (can_read_length ? TCMU_MAILBOX_FLAG_CAP_READ_LEN : 0);
  mailbox->cmdr_off = TCMU_FAKE_RING_OFFSET;
  mailbox->cmdr_size = ring_size;
}

/* Rounds up to TCMU_OP_ALIGN_SIZE; with an alignment of 8, 70 becomes 72. */
static uint32_t aligned(size_t n) {
  return (uint32_t)((n + TCMU_OP_ALIGN_SIZE - 1) / TCMU_OP_ALIGN_SIZE * TCMU_OP_ALIGN_SIZE);
}

/* An entry ending exactly at the ring's end wraps the head to 0. */
static void advance(struct tcmu_mailbox* mailbox, uint32_t length) {
  mailbox->cmd_head = (mailbox->cmd_head + length) % mailbox->cmdr_size;
}

/* An entry is the fixed part plus one iovec per segment, then the CDB, rounded to the alignment;
   offsets are offsets from the map's start, as tcmu_ring_serve expects. */
long tcmu_fake_push_command(void* map, const unsigned char* cdb, size_t cdb_length,
                            const uint64_t* offsets, const size_t* lengths, size_t count) {
  struct tcmu_mailbox* mailbox = mailbox_of(map);
  const size_t fixed = sizeof(struct tcmu_cmd_entry) + count * sizeof(struct iovec);
  const uint32_t length = aligned(fixed + cdb_length);
  const long at = mailbox->cmd_head;
  /* A push that would run past the ring's end fails instead of wrapping. */
  if (length > mailbox->cmdr_size - mailbox->cmd_head) return -1;
  struct tcmu_cmd_entry* entry = entry_at(map, at);
  memset(entry, 0, length);
  entry->hdr.len_op = length | TCMU_OP_CMD;
  /* The id is derived from the entry's ring offset and is never 0. */
  entry->hdr.cmd_id = (uint16_t)(at / 8 + 1);
  entry->req.iov_cnt = (uint32_t)count;
  for (size_t i = 0; i < count; ++i) {
    struct iovec v;
    v.iov_base = (void*)(uintptr_t)offsets[i];
    v.iov_len = lengths[i];
    memcpy(&entry->req.iov[i], &v, sizeof v);
  }
  /* cdb_off counts from the map's start, pointing just after the iovecs. */
  entry->req.cdb_off = TCMU_FAKE_RING_OFFSET + at + fixed;
  memcpy((unsigned char*)map + entry->req.cdb_off, cdb, cdb_length);
  advance(mailbox, length);
  return at;
}

long tcmu_fake_push_other(void* map, int op, uint32_t length) {
  struct tcmu_mailbox* mailbox = mailbox_of(map);
  const long at = mailbox->cmd_head;
  if (length < sizeof(struct tcmu_cmd_entry_hdr) || length > mailbox->cmdr_size - mailbox->cmd_head)
    return -1;
  struct tcmu_cmd_entry* entry = entry_at(map, at);
  memset(entry, 0xEE, length);  /* nothing in it may be taken as a command */
  /* TCMU_OP_TMR gives a task management entry, any other op a padding entry; tcmu_ring_serve skips
     both. */
  entry->hdr.len_op = length | (op == TCMU_OP_TMR ? TCMU_OP_TMR : TCMU_OP_PAD);
  advance(mailbox, length);
  return at;
}

/* The header's length field is 0, so tcmu_ring_serve returns -1 on reaching it; the head still
   moves by one entry size so the ring is not empty. */
long tcmu_fake_push_zero_length(void* map) {
  struct tcmu_mailbox* mailbox = mailbox_of(map);
  const long at = mailbox->cmd_head;
  struct tcmu_cmd_entry* entry = entry_at(map, at);
  memset(entry, 0, sizeof *entry);
  entry->hdr.len_op = TCMU_OP_CMD;
  advance(mailbox, sizeof *entry);
  return at;
}

/* Equal head and tail make the ring empty at offset, and the next push starts there. */
void tcmu_fake_move_to(void* map, uint32_t offset) {
  struct tcmu_mailbox* mailbox = mailbox_of(map);
  mailbox->cmd_head = offset;
  mailbox->cmd_tail = offset;
}

uint32_t tcmu_fake_head(const void* map) { return const_mailbox_of(map)->cmd_head; }
uint32_t tcmu_fake_tail(const void* map) { return const_mailbox_of(map)->cmd_tail; }

uint8_t tcmu_fake_status(const void* map, long at) { return const_entry_at(map, at)->rsp.scsi_status; }

const uint8_t* tcmu_fake_sense(const void* map, long at) {
  return (const uint8_t*)const_entry_at(map, at)->rsp.sense_buffer;
}

/* -1 when the read-length flag is unset, whether no short read was reported or the mailbox lacked
   the capability. */
long tcmu_fake_read_length(const void* map, long at) {
  const struct tcmu_cmd_entry* entry = const_entry_at(map, at);
  return (entry->hdr.uflags & TCMU_UFLAG_READ_LEN) ? (long)entry->rsp.read_len : -1;
}
