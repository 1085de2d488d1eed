-- Builds the test session in a fresh Ardour: "Bass" (stereo, constant) carrying Marlune and "Kick" (mono) sent
-- pre-fader to Marlune's sidechain, then saves one snapshot per setting the test exports.
-- Arguments: session folder, session name, plug-in type (VST3 or LV2), plug-in name or URI.
local dir, name, kind, id = arg[1], arg[2], arg[3], arg[4]
local rate, beat, length, kickAt, latency = 48000, 24000, 240000, 4800, 768

-- Printed lines go to a file, which the C library buffers: flush each so a hang shows where it happened.
local function say (line)
  print (line)
  io.stdout:flush ()
end

local function fail (what)
  say ("MARLUNE-DAW-FAILED " .. what)
  error (what)
end

assert (create_session (dir, name, rate), "could not create the session")
local bpm = Temporal.TempoMap.read ():quarters_per_minute_at (Temporal.timepos_t (0))
if math.abs (bpm - 120) > 1e-9 then fail ("the new session runs at " .. bpm .. " BPM, not 120") end

-- A region of the given length, recorded by bouncing the empty track; the test replaces its files afterwards.
local function track (trackName, channels, at, regionLength)
  local t = Session:new_audio_track (channels, 2, nil, 1, trackName, ARDOUR.PresentationInfo.max_order,
                                     ARDOUR.TrackMode.Normal, true):front ()
  local whole = t:bounce_range (0, regionLength, ARDOUR.InterThreadInfo (), ARDOUR.LuaAPI.nil_proc (), false, trackName)
  t:playlist ():add_region (whole, Temporal.timepos_t (at), 1, false)
  local region = t:playlist ():top_region_at (Temporal.timepos_t (at)):to_audioregion ()
  region:set_fade_in_active (false)
  region:set_fade_out_active (false)
  for c = 0, region:n_channels () - 1 do
    say ("SOURCE " .. trackName .. " " .. c .. " " .. region:source (c):to_filesource ():path ())
  end
  return t, region
end

local bass = track ("Bass", 2, 0, length)
local kick, kickRegion = track ("Kick", 1, kickAt, length - kickAt)

local pluginType = kind == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
local marlune = ARDOUR.LuaAPI.new_plugin (Session, id, pluginType, "")
if marlune:isnil () then fail ("Ardour does not know the plug-in " .. id) end
if bass:add_processor_by_index (marlune, 0, nil, true) ~= 0 then fail ("Marlune could not be added to Bass") end
local insert = marlune:to_insert ()

-- Ardour names a VST3 parameter by its name and an LV2 one by its property, "<plug-in URI>:<parameter ID>".
local ids = { Amount = "amount", Mode = "mode", ["Note length"] = "noteLength", Lookahead = "lookahead", ["Kick focus"] = "kickFocus",
              Smooth = "smooth" }
local automatable = marlune:to_automatable ()
local controls = {}
for parameter in automatable:all_automatable_params ():iter () do
  local control = automatable:automation_control (parameter, false)
  for label, parameterId in pairs (ids) do
    local name = control:name ()
    if name == label or name:sub (-#parameterId - 1) == ":" .. parameterId then controls[label] = control end
  end
end
for label in pairs (ids) do
  if not controls[label] then fail ("no parameter " .. label) end
end
-- Every value in 0..1 of its control's range: Ardour shows VST3 parameters in 0..1, LV2 ones in their own ranges.
local function inRange (label, normalised)
  local range = controls[label]:desc ()
  return range.lower + normalised * (range.upper - range.lower)
end
local function set (label, normalised)
  controls[label]:set_value (inRange (label, normalised), PBD.GroupControlDisposition.NoGroup)
end

-- The sidechain: its own input on the insert, fed by a pre-fader send; the kick's fader is closed so that only
-- the bass reaches the master bus.
if not bass:add_sidechain (marlune) then fail ("no sidechain input") end
local sidechain = insert:sidechain_input ()
if sidechain:n_ports ():n_audio () < 1 then fail ("the sidechain input has no audio port") end
local send = ARDOUR.LuaAPI.new_send (Session, kick, kick:amp ())
if send:isnil () then fail ("no send") end
local sendOut = send:to_send ():output ()
for c = 0, sidechain:n_ports ():n_audio () - 1 do
  if sendOut:audio (0):connect (sidechain:audio (c):name ()) ~= 0 then fail ("the send could not reach the sidechain") end
end
kick:gain_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)

-- Ardour 7.3 hands an LV2 plug-in's event input, which takes MIDI and the transport alike, a buffer only when the
-- insert maps a MIDI input to it: a MIDI port on the sidechain input, wired to that pin, gives it one.
if kind == "LV2" then
  local midi = ARDOUR.DataType ("midi")
  if sidechain:add_port ("", nil, midi) ~= 0 then fail ("no MIDI port on the sidechain input") end
  local map = insert:input_map (0)
  map:set (midi, 0, 0)
  insert:set_input_map (0, map)
  if insert:input_map (0):get (midi, 0) ~= 0 then fail ("the plug-in's MIDI input is not wired to the sidechain") end
end

-- Ardour learns a latency change from the plug-in within a moment.
local function expectLatency (expected)
  for _ = 1, 50 do
    if marlune:to_latent ():effective_latency () == expected then
      say ("latency " .. expected)
      return
    end
    ARDOUR.LuaAPI.usleep (100000)
  end
  fail ("Ardour reports a latency of " .. marlune:to_latent ():effective_latency () .. ", not " .. expected)
end

-- Ardour hands a changed LV2 property to the plug-in at the start of its next process cycle and saves the state the
-- plug-in then holds; a snapshot taken sooner keeps the previous settings and shares their state folder with the
-- snapshot before it. Two whole cycles after the changes, every one of them has arrived.
local function settle ()
  local engine = Session:engine ()
  local from = engine:processed_samples ()
  for _ = 1, 100 do
    if engine:processed_samples () - from >= 2 * Session:get_block_size () then return end
    ARDOUR.LuaAPI.usleep (20000)
  end
  fail ("Ardour processed no audio for two seconds")
end

local function snapshot (snapshotName)
  settle ()
  Session:save_state (snapshotName, false, false, false, false, false)
  say ("SNAPSHOT " .. snapshotName)
end

-- The session's kick is a bare thump on its own track: the full-range detector, whose timing the checks know. The
-- checks compare the curve's own gains, as Marlune's reference renders them: SMOOTH off.
set ("Kick focus", 0)
set ("Smooth", 0)
expectLatency (0)
snapshot ("sync")

set ("Mode", 1)
expectLatency (latency)
snapshot ("audio")

kickRegion:set_position (Temporal.timepos_t (kickAt - latency))
snapshot ("audio-early")
kickRegion:set_position (Temporal.timepos_t (kickAt))

set ("Lookahead", 0)
expectLatency (0)
snapshot ("audio-no-lookahead")
set ("Lookahead", 1)
set ("Mode", 0)
expectLatency (0)

-- Amount: 100 % for beats 0-2, 0 % for beats 3-5, 50 % from beat 6 on.
local lane = controls.Amount:alist ()
local function at (sample, amount) lane:add (Temporal.timepos_t (sample), inRange ("Amount", amount), false, true) end
-- Automation positions are beats, in steps of 1/1920 beat (12.5 samples): each step takes 24 samples.
at (0, 1) at (3 * beat - 24, 1) at (3 * beat, 0) at (6 * beat - 24, 0) at (6 * beat, 0.5) at (length, 0.5)
controls.Amount:set_automation_state (ARDOUR.AutoState.Play)
snapshot ("automation")
controls.Amount:set_automation_state (ARDOUR.AutoState.Off)
set ("Amount", 1)

-- A changed setting; the edited curve joins it in the saved state (see run-ardour-test).
set ("Note length", 4 / 7)
snapshot ("persist")

close_session ()
say ("MARLUNE-DAW-DONE")
