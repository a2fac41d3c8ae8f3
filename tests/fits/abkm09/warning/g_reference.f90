! Reference output of the Fortran runtime for the warnings' number layout:
! one line per value, its bit pattern in hexadecimal, then the value written
! in G12.3 between brackets. Values: every sign and power of ten from 1e-120
! to 1e120 times mantissas at and around the rounding edges, zero, and a few
! thousand pseudo-random magnitudes.
! Usage: g_reference OUTPUT-FILE
program g_reference
  implicit none
  integer, parameter :: dp = kind(1d0), i8 = selected_int_kind(18)
  integer, parameter :: out = 10
  real(dp), parameter :: mantissas(12) = [1d0, 0.99949d0, 0.9995d0, 0.99951d0, 0.999999d0, &
       1.0005d0, 2.5d0, 5.55d0, 9.9949d0, 9.995d0, 9.9951d0, 3.14159d0]
  character(len=1024) :: path
  real(dp) :: v, r
  integer :: e, k, s, n

  call get_command_argument(1, path)
  open(unit=out, file=trim(path), status='replace', action='write')
  call put(0d0)
  do e = -120, 120
    do k = 1, size(mantissas)
      do s = -1, 1, 2
        v = s * mantissas(k) * 10d0**e
        call put(v)
      end do
    end do
  end do
  r = 0.5d0
  do n = 1, 4000
    r = mod(r * 9301d0 + 49297d0, 233280d0)
    v = (r / 233280d0 - 0.5d0) * 10d0**(mod(n, 13) - 6)
    call put(v)
  end do
  close(out)

contains

  subroutine put(x)
    real(dp), intent(in) :: x
    write(out, '(Z16.16,A,G12.3,A)') transfer(x, 0_i8), ' [', x, ']'
  end subroutine put

end program g_reference
