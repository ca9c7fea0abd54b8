/*
 * Walks a target_core_user command ring in shared memory. tcmu_ring_check validates the mailbox.
 * tcmu_ring_serve goes from the tail to the head, bounds-checks each entry, passes command entries
 * to serve_command, and publishes the tail after each entry. serve_command turns the entry's iovec
 * offsets into pointers into the mapping, calls the handler with a zeroed reply, and writes
 * status, sense and an optional read length over the entry.
 */
#include "tests/kernel/tcmu_ring.h"

#include <linux/target_core_user.h>
#include <stdlib.h>
#include <string.h>

int tcmu_ring_check(const void* map, size_t map_size) {
  const struct tcmu_mailbox* mailbox = map;
  /* The mapping must hold the mailbox, its version must match, and the ring must be nonempty and
     lie inside the mapping. */
  if (map_size < sizeof *mailbox || mailbox->version != TCMU_MAILBOX_VERSION) return -1;
  if ((size_t)mailbox->cmdr_off + mailbox->cmdr_size > map_size || mailbox->cmdr_size == 0) return -1;
  return 0;
}

/* Whether [offset, offset + length) lies in the mapping. */
static int inside(uint64_t offset, uint64_t length, size_t map_size) {
  /* Comparing length with the space left after offset avoids overflow in offset + length. */
  return offset <= map_size && length <= map_size - offset;
}

static int serve_command(unsigned char* base, size_t map_size, struct tcmu_cmd_entry* entry,
                         int can_read_length, tcmu_ring_handler handler, void* context) {
  const uint32_t count = entry->req.iov_cnt;
  /* Up to 16 CDB bytes are read from cdb_off, so all 16 must lie in the mapping. */
  if (!inside(entry->req.cdb_off, 16, map_size)) return -1;
  /* Allocating at least one segment makes NULL mean failure even for a command with no data. */
  struct tcmu_ring_segment* segments = calloc(count ? count : 1, sizeof *segments);
  if (segments == NULL) return -1;
  for (uint32_t i = 0; i < count; ++i) {
    struct iovec v;
    /* The iovec's base holds an offset from the mapping's start, not an address. */
    memcpy(&v, &entry->req.iov[i], sizeof v);  /* packed entry */
    const uint64_t offset = (uint64_t)(uintptr_t)v.iov_base;
    if (!inside(offset, v.iov_len, map_size)) {
      free(segments);
      return -1;
    }
    segments[i].data = base + offset;
    segments[i].length = v.iov_len;
  }
  struct tcmu_ring_reply reply;
  memset(&reply, 0, sizeof reply);
  handler(context, base + entry->req.cdb_off, segments, count, &reply);
  free(segments);

  /* The reply overlays the request, which is no longer needed. */
  entry->rsp.scsi_status = reply.status;
  /* The response overlays the request, so the sense buffer is cleared and copied into only for a
     nonzero status. */
  memset(entry->rsp.sense_buffer, 0, sizeof entry->rsp.sense_buffer);
  if (reply.status != 0) {
    size_t n = reply.sense_length < sizeof reply.sense ? reply.sense_length : sizeof reply.sense;
    memcpy(entry->rsp.sense_buffer, reply.sense, n);
  }
  /* The read length is written only when the handler reports a short read and the kernel
     advertised support for it. */
  if (reply.short_read && can_read_length) {
    entry->hdr.uflags |= TCMU_UFLAG_READ_LEN;
    entry->rsp.read_len = reply.read_length;
  }
  return 0;
}

long tcmu_ring_serve(void* map, size_t map_size, tcmu_ring_handler handler, void* context) {
  unsigned char* base = map;
  struct tcmu_mailbox* mailbox = map;
  const uint32_t ring_size = mailbox->cmdr_size;
  unsigned char* ring = base + mailbox->cmdr_off;
  const int can_read_length = (mailbox->flags & TCMU_MAILBOX_FLAG_CAP_READ_LEN) != 0;
  /* Acquire loads pair with the kernel's stores; the head is reread each pass, so entries queued
     during serving are taken in the same call. */
  uint32_t tail = __atomic_load_n(&mailbox->cmd_tail, __ATOMIC_ACQUIRE);
  long taken = 0;
  for (;;) {
    const uint32_t head = __atomic_load_n(&mailbox->cmd_head, __ATOMIC_ACQUIRE);
    if (tail == head) break;
    /* An entry must start inside the ring with room for its header, and its length must be nonzero
       and end within the ring; a zero length would never move the tail. */
    if (tail >= ring_size || ring_size - tail < sizeof(struct tcmu_cmd_entry_hdr)) return -1;
    struct tcmu_cmd_entry* entry = (struct tcmu_cmd_entry*)(ring + tail);
    const uint32_t length = tcmu_hdr_get_len(entry->hdr.len_op);
    if (length == 0 || length > ring_size - tail) return -1;
    /* Paddings and task management notices need no answer. */
    if (tcmu_hdr_get_op(entry->hdr.len_op) == TCMU_OP_CMD &&
        serve_command(base, map_size, entry, can_read_length, handler, context) != 0)
      return -1;
    /* Wraps to the ring's start: with a 4096-byte ring, tail 4032 and length 64 give 0. */
    tail = (tail + length) % ring_size;
    /* Publishing after every entry lets the kernel reuse space early; on a later -1, entries
       already taken stay consumed. */
    __atomic_store_n(&mailbox->cmd_tail, tail, __ATOMIC_RELEASE);
    ++taken;
  }
  return taken;
}
