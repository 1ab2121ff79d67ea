-- Run by ardour7-lua from tools/ardour_check.sh: a new session with one stereo bus in which the file
-- player feeds a VST 2 plug-in, exported to a WAV file. The export is not delay-compensated: it
-- starts with the plug-in's latency, which the last line reports so that the caller can cut it.
-- Everything comes from the environment:
--   SESSION  folder for the new session (must not exist)   PLUGIN  the plug-in's unique id (decimal)
--   INPUT    WAV file at RATE                               OUTPUT  the exported WAV file
--   RATE     session rate (48000)   BLOCK  engine block (1024)   PARAMS  "index=value,..." (normalised)
io.stdout:setvbuf ("line")

local function setting (name, default)
	local value = os.getenv (name)
	if value == nil or value == "" then return default end
	return value
end

local session_dir = assert (setting ("SESSION"), "SESSION not set")
local plugin_id = assert (setting ("PLUGIN"), "PLUGIN not set")
local input = assert (setting ("INPUT"), "INPUT not set")
local output = assert (setting ("OUTPUT"), "OUTPUT not set")
local rate = tonumber (setting ("RATE", "48000"))
local block = tonumber (setting ("BLOCK", "1024"))

assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no dummy audio backend")
AudioEngine:set_buffer_size (block)
assert (create_session (session_dir, "cross-check", rate), "cannot create the session")

-- The route list owns the route; it has to stay referenced while the route is used.
local routes = Session:new_audio_route (2, 2, nil, 1, "Check", ARDOUR.PresentationInfo.Flag.AudioBus,
	ARDOUR.PresentationInfo.max_order)
local bus = routes:front ()

local sources = ARDOUR.Readable.load (Session, input)
assert (sources:size () > 0, "cannot read " .. input)
local length = sources:at (0):readable_length ()
sources = nil
collectgarbage ()

local player = ARDOUR.LuaAPI.new_luaproc (Session, "Emberline File Player")
assert (not player:isnil (), "the file player script is not installed")
assert (bus:add_processor_by_index (player, 0, nil, true) == 0, "cannot insert the file player")

local plugin = ARDOUR.LuaAPI.new_plugin (Session, plugin_id, ARDOUR.PluginType.LXVST, "")
assert (not plugin:isnil (), "Ardour does not know plug-in " .. plugin_id .. " (was it scanned?)")
assert (bus:add_processor_by_index (plugin, 1, nil, true) == 0, "cannot insert the plug-in")
local insert = plugin:to_insert ()
print (string.format ("PLUGIN %s id=%s parameters=%d latency=%d", insert:plugin (0):name (), plugin_id,
	insert:plugin (0):parameter_count (), insert:signal_latency ()))

for index, value in string.gmatch (setting ("PARAMS", ""), "(%d+)=([%d%.eE+-]+)") do
	assert (ARDOUR.LuaAPI.set_processor_param (plugin, tonumber (index), tonumber (value)),
		"cannot set parameter " .. index)
end
Session:save_state ("", false, false, false, false, false)

-- The master output lags the transport by the engine's output latency: export that much more.
local lag = Session:worst_output_latency ()
local folder = string.match (output, "^(.*)/[^/]*$") or "."
local name = string.match (output, "([^/]*)%.wav$")
local export = Session:simple_export ()
export:set_folder (folder)
export:set_name (name)
export:set_range (0, length + lag)
assert (export:set_preset ("88cd51a8-8c9b-418e-9aec-bb88fde527df"), "the export preset is not installed")
local ok = export:run_export ()
print (string.format ("EXPORTED ok=%s frames=%d lag=%d latency=%d", tostring (ok), length, lag,
	insert:signal_latency ()))

-- Ardour 7.3 may crash while closing a session after an export; the file is complete, so skip that.
io.stdout:flush ()
AudioEngine:stop ()
os.exit (ok and 0 or 2, false)
