/* tarvo: common declarations of the public C interface. */
#ifndef TARVO_COMMON_H
#define TARVO_COMMON_H

#include <stdint.h>

/* The one export macro: every exported function and data block of the library
   is declared with it, and nothing else is visible outside the library. */
#if defined(TARVO_BUILDING)
#define TARVO_API __attribute__((visibility("default")))
#else
#define TARVO_API
#endif

#ifdef __cplusplus
#define TARVO_BEGIN_DECLS extern "C" {
#define TARVO_END_DECLS }
#else
#define TARVO_BEGIN_DECLS
#define TARVO_END_DECLS
#endif

/* Text arguments of the step functions are passed as a pointer to the first
   character, with their lengths appended after the last listed argument. */
typedef int32_t tarvo_text_length;

/* Status of a call that returns instead of ending the process: the input was
   accepted and every result file written; the input was refused; a result
   file could not be written; another call was running (tarvo_run_try). */
#define TARVO_OK 0
#define TARVO_INPUT_ERROR 1
#define TARVO_OUTPUT_ERROR 2
#define TARVO_BUSY 3

#endif
