/* tarvo: public interface of the semi-Markov landscape model.

   An amount moves among up to 20 states (cover types of a landscape) in steps
   of a fraction of a decade. Every ordered pair of states is a transition with
   a probability and a holding time: an optional fixed lag of whole steps
   followed by a chain of exponential stages sharing one rate.

   The whole state of the model lives in the three blocks below; a host may
   read or write them between calls. Matrices are indexed from 1 in the
   descriptions and stored with the first index varying fastest, so element
   (i, j) of a 20 x 20 matrix m is m[j - 1][i - 1] in C. */
#ifndef TARVO_SEMI_H
#define TARVO_SEMI_H

#include "tarvo/common.h"

TARVO_BEGIN_DECLS

/* Limits of the data model, which size the arrays of the blocks. */
#define TARVO_SEMI_MAX_STATES 20     /* states */
#define TARVO_SEMI_MAX_STAGES 11     /* exponential stages of one transition */
#define TARVO_SEMI_MAX_LAG_LINES 100 /* transitions with a lag */
#define TARVO_SEMI_MAX_LAG_STEPS 300 /* slots of one delay line */
#define TARVO_SEMI_N TARVO_SEMI_MAX_STATES /* extent of the state arrays */

/* Run control. */
struct tarvo_semi_contro {
  int32_t nstate; /* number of states n, 1 to 20 */
  float dt;       /* time step, decades */
  int32_t nprint; /* steps between two result rows; 0 or less acts as 1 */
  float tsim;     /* simulation end time, decades */
  float tnow;     /* current simulated time, decades */
  int32_t istep;  /* steps taken since the last result row */
};

/* Transition parameters. In the first six matrices element (d, s), stored at
   [s - 1][d - 1], belongs to the transition from source s to destination d. */
struct tarvo_semi_parame {
  float prob[TARVO_SEMI_N][TARVO_SEMI_N];     /* probability that amount leaving s goes to d, per step */
  float rate[TARVO_SEMI_N][TARVO_SEMI_N];     /* rate of each stage, per decade: nstage / tmean, 0 where tmean is 0 */
  int32_t nstage[TARVO_SEMI_N][TARVO_SEMI_N]; /* exponential stages K, 1 to 11; 0: never completes */
  float tmean[TARVO_SEMI_N][TARVO_SEMI_N];    /* mean holding time over all stages, decades */
  int32_t nlag[TARVO_SEMI_N][TARVO_SEMI_N];   /* lag length L, steps; 0: no lag */
  float tlag[TARVO_SEMI_N][TARVO_SEMI_N];     /* lag time, decades */
  /* Note the order: element (s, d), stored at [d - 1][s - 1], is the number
     (1 to 100) of the delay line of the transition from s to d; written only
     for transitions with a lag. */
  int32_t lagno[TARVO_SEMI_N][TARVO_SEMI_N];
};

/* State. */
struct tarvo_semi_states {
  /* Element (s, d, q), stored at [q - 1][d - 1][s - 1]: amount in stage q + 1
     of the transition from s to d (stage 1 is the pool or the last lag slot). */
  float stage[TARVO_SEMI_MAX_STAGES - 1][TARVO_SEMI_N][TARVO_SEMI_N];
  float xin[TARVO_SEMI_N];  /* read as the initial amount; during a run, the amount that
                               has entered each state and not yet been sent on */
  float xtot[TARVO_SEMI_N]; /* total amount in each state, as printed */
  /* Element (k, q), stored at [q - 1][k - 1]: amount in slot q of delay line k. */
  float lagline[TARVO_SEMI_MAX_LAG_STEPS][TARVO_SEMI_MAX_LAG_LINES];
  /* Element (d, s), stored at [s - 1][d - 1]: amount sent from s towards d that
     waits in the transition's pool. */
  float pool[TARVO_SEMI_N][TARVO_SEMI_N];
};

TARVO_API extern struct tarvo_semi_contro contro_;
TARVO_API extern struct tarvo_semi_parame parame_;
TARVO_API extern struct tarvo_semi_states states_;

/* The whole run: reads "semi_inp.txt" from the working directory, simulates
   from time 0 to the end time and writes "semi_out.txt" afresh. Input that is
   malformed or beyond the limits above is reported on standard error and ends
   the process with exit status 2 before any result row is written; so does a
   result file that cannot be written. */
TARVO_API void semi_(void);

/* Continues the loaded model from the current time: writes a row, advances a
   block of steps, and repeats until the end time is passed; rows are appended
   to "semi_out.txt". Returns at once when no model is loaded. */
TARVO_API void simula_(void);

/* Pieces of a run, for a host that drives the model step by step. readind_
   and readparam_ read only while semi_ holds the input file open; called on
   their own they read nothing and return. */
TARVO_API void readind_(void);    /* state count and run control */
TARVO_API void readparam_(void);  /* initial amounts and transitions; derives rate and nlag */
TARVO_API void select_(void);     /* numbers the delay lines of the transitions with a lag */
TARVO_API void initialize_(void); /* time 0, totals = initial amounts, all transit contents empty */
TARVO_API void calcul_(void);     /* one time step */
TARVO_API void agrega_(void);     /* recomputes the totals xtot */

/* Writes one row to "semi_out.txt": creates the file with its header first
   when *tnow <= 0, appends otherwise. xin and xtot hold *nstate values, prob
   is a 20 x 20 matrix stored like parame_.prob. */
TARVO_API void semiprint_(int32_t* nstate, float* dt, float* tsim, float* xin, float* prob, float* tnow,
                          float* xtot);

TARVO_END_DECLS

#endif
