ardour {
	["type"]    = "dsp",
	name        = "Emberline File Player",
	category    = "Utility",
	license     = "MIT",
	author      = "Emberline",
	description = [[Plays the sound file named by the environment variable INPUT in place of its input, in step with the transport; silence while stopped and after the end.]]
}

function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end

local channels = nil

-- DSP scripts have no os.getenv; the engine hands out the environment as "NAME=value" strings.
local function input_file ()
	for entry in ARDOUR.LuaAPI.env ():iter () do
		if string.sub (entry, 1, 6) == "INPUT=" then return string.sub (entry, 7) end
	end
	return nil
end

function dsp_init (rate)
	local file = input_file ()
	if file then channels = ARDOUR.Readable.load (Session, file) end
end

function dsp_run (ins, outs, n_samples)
	local position = Session:transport_sample ()
	local rolling = Session:transport_rolling ()
	for c = 1, #outs do
		local got = 0
		if rolling and channels ~= nil and channels:size () > 0 then
			-- A mono file plays on both sides.
			got = channels:at ((c - 1) % channels:size ()):read (outs[c], position, n_samples, 0)
		end
		if got < n_samples then ARDOUR.DSP.memset (outs[c]:offset (got), 0, n_samples - got) end
	end
end
