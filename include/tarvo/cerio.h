/* tarvo: public interface of the cerio model.

   A water-flea (cladoceran) population in a lake, in daily time: females and
   males in three life stages of variable duration (1: young hatched from
   resting eggs, 2: neonates, 3: adults), sexual eggs carried by the adult
   females, a bank of resting eggs, and two algae that stages 2 and 3 eat, all
   driven by water temperature, photoperiod and light.

   `cerio_` reads "cerio_inp.txt" from the working directory, runs every run of
   its run set and writes "cerio_out.txt" (time series) and "cerio_dex.txt"
   (statistics of each run). The pieces it is made of are exported too, so a
   host can drive the model step by step; every argument is passed by
   reference, and a text argument is followed, after the last listed argument,
   by its length as a 32-bit value.

   The whole state lives in the data blocks below. Per-stage members hold four
   values, one for each of the stages 1 to 4; stage 4 is never used. Arrays are
   described with indices from 1; a history of 3000 rows is stored column by
   column, so element (row j, column c) is history[c - 1][j - 1]. */
#ifndef TARVO_CERIO_H
#define TARVO_CERIO_H

#include "tarvo/common.h"

TARVO_BEGIN_DECLS

/* Per-stage slots of every per-stage group, rows of every history column. */
#define TARVO_CERIO_STAGE_SLOTS 4
#define TARVO_CERIO_HISTORY_ROWS 3000
/* Values of the output vector and slots of the parameter table. */
#define TARVO_CERIO_OUTPUTS 10
#define TARVO_CERIO_PARAMETERS 98

/* Run control of the cladoceran model: nine 32-bit words. */
struct tarvo_cerio_control {
  float time_step;     /* length of one step, days */
  int32_t rows_every;  /* steps between two printed rows */
  float time_end;      /* end time, days */
  float time_now;      /* current model time, days */
  int32_t steps_done;  /* steps made since the last printed row */
  float time_start;    /* start time, days */
  int32_t n_stages;    /* number of life stages, always 3 */
  int32_t env_mode;    /* 0 seasonal, 1 supplied with ceilings, other: supplied */
  int32_t supply_mode; /* 1: sine-wave supply, other: constant rate */
};
TARVO_API extern struct tarvo_cerio_control control_;

/* Parameter records read so far, plus one. */
struct tarvo_cerio_counter {
  int32_t records;
};
TARVO_API extern struct tarvo_cerio_counter counter_;

/* Animals and eggs. */
struct tarvo_cerio_state1 {
  float stage_total[TARVO_CERIO_STAGE_SLOTS];   /* X_s: females plus males of stage s */
  float stage_males[TARVO_CERIO_STAGE_SLOTS];   /* M_s: males of stage s */
  float stage_females[TARVO_CERIO_STAGE_SLOTS]; /* F_s: females of stage s */
  float total_count;  /* sum over the stages of (X_s + sexual eggs) */
  float sexual_eggs;  /* E: sexual eggs carried, not yet deposited */
  float resting_eggs; /* R: resting eggs in the bank */
};
TARVO_API extern struct tarvo_cerio_state1 state1_;

/* Algae and the sums that trigger hatching. */
struct tarvo_cerio_state2 {
  float algae_1;     /* A1 */
  float algae_2;     /* A2 */
  float algae_prev;  /* total algae at the start of the previous step */
  float degree_days; /* DD: degree days above the hatching base, degree days */
  float photo_sum;   /* PS: photoperiod hours above the hatching base, hour days */
};
TARVO_API extern struct tarvo_cerio_state2 state2_;

/* Stage durations and survivals. */
struct tarvo_cerio_compu1 {
  float duration[TARVO_CERIO_STAGE_SLOTS];        /* D_s: current duration, days */
  float gain_per_ingest[TARVO_CERIO_STAGE_SLOTS]; /* C_s: development per unit ingestion (stages 2, 3) */
  float duration_steps[TARVO_CERIO_STAGE_SLOTS];  /* c_s: D_s in time steps */
  float survival[TARVO_CERIO_STAGE_SLOTS];        /* S_s: survival through the stage */
  float history_len[TARVO_CERIO_STAGE_SLOTS];     /* history kept for the stage, time steps */
};
TARVO_API extern struct tarvo_cerio_compu1 compu1_;

/* Feeding and development. */
struct tarvo_cerio_compu2 {
  float dev_rate[TARVO_CERIO_STAGE_SLOTS];  /* r_s: development rate, per day (r_1 stays 0) */
  float ingestion[TARVO_CERIO_STAGE_SLOTS]; /* Ing_s: ingestion of one female (stages 2, 3) */
  float dev_ratio[TARVO_CERIO_STAGE_SLOTS]; /* g_s: development rate now over the rate D_s ago */
  float lag_steps[TARVO_CERIO_STAGE_SLOTS]; /* x_s: lagged duration, time steps (stages 2, 3) */
};
TARVO_API extern struct tarvo_cerio_compu2 compu2_;

/* Starvation and the environment. */
struct tarvo_cerio_compu3 {
  float cum_steps[TARVO_CERIO_STAGE_SLOTS];  /* running sums of c_s over the stages */
  float starvation[TARVO_CERIO_STAGE_SLOTS]; /* H_s: starvation index */
  float temperature;                         /* T: water temperature, degrees C */
  float photoperiod;                         /* P: hours of daylight */
  float light;                               /* I: surface light, in the unit of light_mean and
                                                light_sat (W/m2 or any other: only their ratio
                                                enters the model) */
};
TARVO_API extern struct tarvo_cerio_compu3 compu3_;

/* Light in the mixed layer (seasonal environment). */
struct tarvo_cerio_compu4 {
  float light_factor; /* fL: depth-averaged light response of the algae */
  float unused_2;
  float extinction;   /* k: light extinction, per unit of mix_depth */
  float light_ratio;  /* Ir: surface light over saturating light */
  float sin_lat;      /* sine of the latitude */
  float cos_lat;      /* cosine of the latitude */
  float unused_7;
  float unused_8;
};
TARVO_API extern struct tarvo_cerio_compu4 compu4_;

/* Mortality; mort_history columns 1-4: mortality rates of stage s, newest
   first; columns 5-8: shift buffer of stage s. */
struct tarvo_cerio_compu5 {
  float demand[TARVO_CERIO_STAGE_SLOTS];        /* Q_s: development rate at which starvation starts */
  float starve_factor[TARVO_CERIO_STAGE_SLOTS]; /* z_s: relative increase of mortality by starvation */
  float mortality[TARVO_CERIO_STAGE_SLOTS];     /* m_s: mortality rate, per day */
  float mort_history[8][TARVO_CERIO_HISTORY_ROWS];
};
TARVO_API extern struct tarvo_cerio_compu5 compu5_;

/* Flows between stages, indexed by the destination stage j = 1 to 4 (j = 4:
   leaving the adult stage; j = 1 unused). */
struct tarvo_cerio_compu6 {
  float mature_f[TARVO_CERIO_STAGE_SLOTS]; /* females leaving stage j - 1, per day */
  float mature_m[TARVO_CERIO_STAGE_SLOTS]; /* males leaving stage j - 1, per day */
  float births_f[TARVO_CERIO_STAGE_SLOTS]; /* female neonates born (j = 2 only), per day */
  float births_m[TARVO_CERIO_STAGE_SLOTS]; /* male neonates born (j = 2 only), per day */
};
TARVO_API extern struct tarvo_cerio_compu6 compu6_;

/* Inflows of this step, per day; entry 4 holds the outflow of the adults. */
struct tarvo_cerio_recru2 {
  float inflow_m[TARVO_CERIO_STAGE_SLOTS]; /* inM_s */
  float inflow_f[TARVO_CERIO_STAGE_SLOTS]; /* inF_s */
};
TARVO_API extern struct tarvo_cerio_recru2 recru2_;

/* Mortality rate of each stage D_s ago, per day. */
struct tarvo_cerio_morta2 {
  float mort_delayed[TARVO_CERIO_STAGE_SLOTS]; /* md_s */
};
TARVO_API extern struct tarvo_cerio_morta2 morta2_;

/* Development history: columns 1-4 development rates of stage s, newest
   first; columns 5-8 shift buffer of stage s. */
struct tarvo_cerio_growth {
  float dev_history[8][TARVO_CERIO_HISTORY_ROWS];
};
TARVO_API extern struct tarvo_cerio_growth growth_;

/* Inflow history: columns 1-4 shift buffer of the males of stage s, 5-8 male
   inflow rates, 9-12 shift buffer of the females, 13-16 female inflow rates. */
struct tarvo_cerio_recru1 {
  float inflow_history[16][TARVO_CERIO_HISTORY_ROWS];
};
TARVO_API extern struct tarvo_cerio_recru1 recru1_;

/* Output vector: sexual eggs, females of stage 2, females of stage 3, males of
   stages 2 and 3, algae 1, algae 2, total count, temperature, photoperiod,
   light. */
struct tarvo_cerio_state {
  float values[TARVO_CERIO_OUTPUTS];
};
TARVO_API extern struct tarvo_cerio_state state_;

/* Run statistics of every output value. idx_rms holds the running mean
   square deviation until the run's block is written, its root afterwards. */
struct tarvo_cerio_index {
  float idx_max[TARVO_CERIO_OUTPUTS];
  float idx_min[TARVO_CERIO_OUTPUTS];
  float idx_avg[TARVO_CERIO_OUTPUTS];
  float idx_rms[TARVO_CERIO_OUTPUTS];
  float idx_end[TARVO_CERIO_OUTPUTS];
};
TARVO_API extern struct tarvo_cerio_index index_;

/* Runs the model. An input error is reported on standard error and ends the
   process with exit status 2 (a time step of 0 or below, or a stage history
   longer than 3000 steps, before any result file is written; a time step too
   small to advance the model time, when the run finds it); so does a result
   file that cannot be written, or a run or row count beyond 32 bits. */
TARVO_API void cerio_(void);

/* The count rule with the quotient in single precision and rounding toward
   zero for negative quotients. Stores the run count for (end, start,
   increment) and the row count for the model's control block: end time,
   start time and print interval x time step, a print interval of 0 counting
   as 1. */
TARVO_API void num_round_(float* end, float* start, float* increment, int32_t* runs, int32_t* rows);

/* The readers read "cerio_inp.txt" record by record: the first of them to be
   called opens it (creating it empty when it is missing) and the others go on
   from where the last one stopped. Input errors end the process as for
   `cerio_`. */

/* Reads the run-set header and the control records (records 1 to 12) into the
   arguments and `control_`; name and subtitle receive the 17 columns of their
   fields. */
TARVO_API void readin_(char* name, float* end, float* start, float* increment, char* subtitle,
                       tarvo_text_length name_length, tarvo_text_length subtitle_length);
/* Reads the parameter records that follow into table (slots 1 to 98 at
   table[0] to table[97]) in the layout of `control_`'s env_mode and
   supply_mode; slots the layout does not name are left as they are. The name
   is not used. */
TARVO_API void readpar_(float* table, char* name, tarvo_text_length name_length);
/* Reads one value record into value when stage is at most `control_`'s
   n_stages; counts the call in `counter_` either way. */
TARVO_API void f_sen_(int32_t* stage, float* value);

/* Per-run preparation: rescales slots 36 to 39 and the starvation responses
   of stages 2 and 3 of table in place, and derives C_s, Q_s and the sine and
   cosine of the latitude. Pass a fresh copy of the values as read each run. */
TARVO_API void calcpar_(float* table);
/* Initialisation of a run at `control_`.time_now. */
TARVO_API void initial_(float* table);
/* One step at `control_`.time_now; the clock is not advanced. */
TARVO_API void calcu_(float* table);
/* Shift of the stage histories, after every step. */
TARVO_API void update_(void);

/* Collects the output vector `state_` from the model state. */
TARVO_API void assign_state_(void);
/* Updates the statistics `index_` of the first n output values. */
TARVO_API void calc_index_(int32_t* n);
/* Writes one row of "cerio_out.txt": creates the file with its header for run
   1 at the start time, appends otherwise; a run header precedes the row at
   the start time. */
TARVO_API void cerioprint_(int32_t* run, char* name, float* value, float* time_now, float* time_start,
                           int32_t* runs, int32_t* n_values, int32_t* rows, char* subtitle, float* values,
                           tarvo_text_length name_length, tarvo_text_length subtitle_length);
/* Writes the block of one run to "cerio_dex.txt" (created with its header for
   run 1, appended to otherwise), replacing idx_rms by its square root. */
TARVO_API void cerioindex_(int32_t* run, char* name, float* value, float* time_now, float* time_start,
                           int32_t* runs, int32_t* n_values, int32_t* rows, char* subtitle, float* values,
                           float* idx_max, float* idx_min, float* idx_avg, float* idx_rms, float* idx_end,
                           tarvo_text_length name_length, tarvo_text_length subtitle_length);

TARVO_END_DECLS

#endif
