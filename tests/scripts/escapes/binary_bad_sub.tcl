# An unknown subcommand ends the script with its report.
puts before
binary foo x
puts after
