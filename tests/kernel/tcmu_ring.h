/* The command ring of a target_core_user device, walked in C: the kernel's
 * header for it declares inline functions that are no valid C++. */
#ifndef BRELVO_TESTS_KERNEL_TCMU_RING_H
#define BRELVO_TESTS_KERNEL_TCMU_RING_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One data segment of a command, in the mapping. */
struct tcmu_ring_segment {
  unsigned char* data;
  size_t length;
};

/* What the handler answers. The sense is sent with CHECK CONDITION only. */
struct tcmu_ring_reply {
  uint8_t status;
  uint8_t sense[18];
  size_t sense_length;
  /* A data-in reply shorter than the transfer: how many bytes came. */
  int short_read;
  uint32_t read_length;
};

/* Answers one command: its command block and its data segments (data-out
 * segments hold the data, data-in ones are filled by the handler). */
typedef void (*tcmu_ring_handler)(void* context, const unsigned char* cdb,
                                  const struct tcmu_ring_segment* segments, size_t count,
                                  struct tcmu_ring_reply* reply);

/* 0 when the mapping holds a mailbox of the known version whose ring fits. */
int tcmu_ring_check(const void* map, size_t map_size);

/* Serves every command queued between the ring's tail and head, then moves
 * the tail. Returns how many entries were taken (commands and others), or -1
 * for a ring that cannot be read; the caller tells the kernel when above 0. */
long tcmu_ring_serve(void* map, size_t map_size, tcmu_ring_handler handler, void* context);

#ifdef __cplusplus
}
#endif

#endif
